/*
 * Exercises the date and time pickers through the router: Enter opens the panel, Left and Right
 * choose a field, Up and Down step it, and Enter or Set writes the bound EFI_TIME and reports it.
 * Cancel, Escape and an outside click close the panel without writing. RecordTime copies reports
 * into the file-wide gReports, which SetUp empties and tests clear again after opening when the
 * opened report is of no interest. Make leaves the picker focused, which the key presses rely on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/host/toolkit/widgets/text/controls_test.h"
#include "toolkit/widgets/buttons/button.h"
#include "toolkit/widgets/time/date_picker.h"
#include "toolkit/widgets/time/time_picker.h"

namespace {

// UEFI scan codes for keys without a character; they are pressed with a character of 0.
constexpr UINT16 kScanUp = 0x01;
constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanRight = 0x03;
constexpr UINT16 kScanLeft = 0x04;
constexpr UINT16 kScanEscape = 0x17;
// Carries a UINT32 that tells whether the panel opened or closed.
constexpr UINT32 kTick = 23;
// Sent by Set with the new time and by Cancel with a null value.
constexpr UINT32 kActivated = 9;

std::u16string Text(const CHAR16* text) {
  return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"(none)";
}

// Nothing is checked, so impossible dates such as 31 April or month 13 can be built; members not
// given stay zero.
EFI_TIME Date(UINT16 year, UINT8 month, UINT8 day) {
  EFI_TIME time = {};
  time.Year = year;
  time.Month = month;
  time.Day = day;
  return time;
}

// The date and time fields a report carried (its value lives only during the call).
struct Reported {
  UINT32 code;
  // Tells Set from Cancel, as both report the same code.
  bool hasValue;
  EFI_TIME time;
  // Filled for kTick reports and 0 otherwise.
  UINT32 number;
};
std::vector<Reported> gReports;
// The code decides how value may be read. A kTick value is a UINT32, so copying a whole EFI_TIME
// from it would read past its end.
void RecordTime(void* item, const WIDGET_EVENT* event, void* value) {
  Reported report = {event->Code, value != nullptr, {}, 0};
  if (value != nullptr && event->Code == kActivated) std::memcpy(&report.time, value, sizeof(EFI_TIME));
  if (value != nullptr && event->Code == kTick) report.number = *static_cast<const UINT32*>(value);
  gReports.push_back(report);
}

class PickerTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    gReports.clear();
    parent_ = MakeParent();
  }
  template <typename Picker>
  Picker* Make(const EFI_TIME& time, VALUE_TYPE type) {
    // The order matters: the frame and attributes come before the value, the width is set again
    // after binding, and the focus is taken last.
    auto* picker = Adopt(new Picker(parent_->GetNode()));
    picker->Node()->SetX(5);
    picker->Node()->SetY(5);
    // Room for the open panel: three columns of steps and fields, then Set and Cancel.
    picker->SetFrameInsets(0, 0);
    picker->Node()->SetHeight(140);
    picker->ApplyAttributes(nullptr);
    Bind(picker, DataKind::None, nullptr, type, PoolValue<EFI_TIME>(time), sizeof(EFI_TIME));
    picker->SetEventHandler(RecordTime);
    // The title sizes the closed picker to its text; the open panel needs the full width.
    picker->Node()->SetWidth(200);
    Focus(picker);
    return picker;
  }
  CDatePicker* MakeDate(const EFI_TIME& time) { return Make<CDatePicker>(time, VALUE_TYPE::Date); }
  CTimePicker* MakeTime(const EFI_TIME& time) { return Make<CTimePicker>(time, VALUE_TYPE::Time); }
  // Gives null when the router's focus manager reports no focused node.
  CRenderNode* Focused() {
    CRenderNode* node = nullptr;
    router_->Focus()->GetFocusNode(focus_kind::kFocused, &node);
    return node;
  }
  // Works through the focus, so the picker must hold it.
  void Open() { Press(u'\r'); }
  // Clicks the middle of the node.
  void ClickOn(CRenderNode* node) {
    // The router takes absolute coordinates while a node's own position is relative to its parent.
    // The panel has to be open, or its buttons are not there to be hit.
    const INT32 x = node->GetAbsX() + node->GetWidth() / 2;
    const INT32 y = node->GetAbsY() + node->GetHeight() / 2;
    router_->OnLeftDown(x, y, 0);
    router_->OnLeftUp(x, y, 0);
  }
  std::vector<UINT32> Codes() const {
    std::vector<UINT32> codes;
    for (const Reported& report : gReports) codes.push_back(report.code);
    return codes;
  }

  EventRecorder* parent_ = nullptr;
};

// Each row opens a date, moves to a field with Right, steps it with Up or Down and reads the
// field that was stepped.
struct DateStep {
  // May be a date that does not exist; the picker has to cope with such a value.
  EFI_TIME start;
  UINT32 field;  // 0 day, 1 month, 2 year
  bool up;
  INT32 expected;
};

// The day wraps at the length of the month shown: 29 February 2000 up gives 1, and 1 February 2024
// down gives 29. 31 April is already past the end, so up gives 1 and down gives 30. Years wrap
// between 1990 and 2100, but 2101 down is a plain step to 2100.
TEST_F(PickerTest, DateFieldsStepAndWrapByTheCalendar) {
  const DateStep rows[] = {
      {Date(2000, 2, 28), 0, true, 29},                                     // a leap year by 400
      {Date(2000, 2, 29), 0, true, 1},    {Date(2100, 2, 28), 0, true, 1},  // not a leap year by 100
      {Date(2024, 2, 1), 0, false, 29},   {Date(2023, 4, 30), 0, true, 1},
      {Date(2023, 4, 31), 0, true, 1},  // a day past a 30-day month's end wraps too
      {Date(2023, 4, 31), 0, false, 30},  {Date(2023, 13, 31), 0, true, 32},  // no month, no last day: plain steps
      {Date(2023, 12, 5), 1, true, 1},    {Date(2023, 1, 5), 1, false, 12},
      {Date(1990, 1, 5), 2, false, 2100}, {Date(2100, 1, 5), 2, true, 1990},
      {Date(1985, 1, 5), 2, true, 1986},  // outside the range: one step, no wrap
      {Date(2101, 1, 5), 2, false, 2100},
  };
  for (const DateStep& row : rows) {
    SCOPED_TRACE(testing::Message() << row.start.Year << "-" << int(row.start.Month) << "-" << int(row.start.Day)
                                    << " field " << row.field << (row.up ? " up" : " down"));
    CDatePicker* picker = MakeDate(row.start);
    Open();
    // The day has the focus after opening, so the field number equals the count of Right presses.
    for (UINT32 i = 0; i < row.field; ++i) Press(0, kScanRight);
    Press(0, row.up ? kScanUp : kScanDown);
    EXPECT_EQ(picker->FieldValue(row.field), row.expected);
    // The other fields are untouched by the step.
    const INT32 start[3] = {row.start.Day, row.start.Month, row.start.Year};
    for (UINT32 other = 0; other < 3; ++other) {
      if (other != row.field) EXPECT_EQ(picker->FieldValue(other), start[other]);
    }
    // Closes the panel before the picker is removed, so the next row starts with nothing open and
    // no older picker under the parent.
    Press(0, kScanEscape);
    parent_->GetNode()->RemoveChild(picker->Node());
  }
}

TEST_F(PickerTest, EnterOnAFieldReportsTheDateOnceThenTheClose) {
  CDatePicker* picker = MakeDate(Date(2023, 3, 31));
  EXPECT_EQ(Text(picker->ValueText()).empty(), false);
  EXPECT_FALSE(picker->IsOpen());
  Open();
  ASSERT_TRUE(picker->IsOpen());
  EXPECT_FALSE(picker->TitleLabel()->GetNode()->IsVisible());
  EXPECT_TRUE(picker->FieldsPanel()->IsVisible());
  // Day and month are padded to two digits with a space on either side; the year has no spaces.
  EXPECT_EQ(Text(picker->FieldText(0)), u" 31 ");
  EXPECT_EQ(Text(picker->FieldText(1)), u" 03 ");
  EXPECT_EQ(Text(picker->FieldText(2)), u"2023");
  EXPECT_EQ(Focused(), picker->FieldLabel(0)->GetNode());
  // 31 March, month up: 31 April is shown and Set reports it as it stands.
  Press(0, kScanRight);
  // Stepping the month leaves the day alone: 31 is neither cut to 30 nor carried into May.
  Press(0, kScanUp);
  EXPECT_EQ(Text(picker->FieldText(1)), u" 04 ");
  Press(u'\r');
  // The list was not cleared after opening, so it starts with the opened report. The date must
  // come before the close.
  ASSERT_EQ(Codes(), (std::vector<UINT32>{kTick, kActivated, kTick}));
  EXPECT_EQ(gReports[0].number, kPickerPopupOpened);
  ASSERT_TRUE(gReports[1].hasValue);
  EXPECT_EQ(gReports[1].time.Year, 2023);
  EXPECT_EQ(gReports[1].time.Month, 4);
  EXPECT_EQ(gReports[1].time.Day, 31);
  EXPECT_EQ(gReports[2].number, kPickerPopupClosed);
  // The bound value holds the written date; the picker is closed with its focus back.
  EXPECT_EQ(static_cast<const EFI_TIME*>(picker->value)->Month, 4);
  EXPECT_FALSE(picker->IsOpen());
  EXPECT_TRUE(picker->TitleLabel()->GetNode()->IsVisible());
  EXPECT_FALSE(picker->FieldsPanel()->IsVisible());
  // The focus was on the month field, which is now hidden, so it has to return to the picker for
  // the next Enter to work.
  EXPECT_EQ(Focused(), picker->Node());
  // The fields left the focus order: Enter opens the picker again rather than reaching one.
  Press(u'\r');
  EXPECT_TRUE(picker->IsOpen());
}

// Left from the day goes round to the year, and Right from the year back to the day. The shadow
// marks the focused field, so the field left behind must lose it.
TEST_F(PickerTest, LeftAndRightWrapRoundTheFieldsAndMoveTheGlow) {
  CDatePicker* picker = MakeDate(Date(2023, 3, 10));
  Open();
  EXPECT_TRUE(picker->FieldLabel(0)->GetNode()->IsDrawShadow());
  Press(0, kScanLeft);
  EXPECT_EQ(Focused(), picker->FieldLabel(2)->GetNode());
  EXPECT_TRUE(picker->FieldLabel(2)->GetNode()->IsDrawShadow());
  EXPECT_FALSE(picker->FieldLabel(0)->GetNode()->IsDrawShadow());
  Press(0, kScanRight);
  EXPECT_EQ(Focused(), picker->FieldLabel(0)->GetNode());
  Press(0, kScanRight);
  EXPECT_EQ(Focused(), picker->FieldLabel(1)->GetNode());
}

TEST_F(PickerTest, CancelEscapeAndOutsideClicksCloseWithoutWriting) {
  CDatePicker* picker = MakeDate(Date(2023, 3, 10));
  // The Cancel button: event 9 with no value, then the close.
  Open();
  // Moves the day to 11, so that a wrong write by Cancel would show in the bound value.
  Press(0, kScanUp);
  gReports.clear();
  ClickOn(picker->CancelButton()->Node());
  // Cancel reports before it closes, in the same order as Set.
  ASSERT_EQ(Codes(), (std::vector<UINT32>{kActivated, kTick}));
  EXPECT_FALSE(gReports[0].hasValue);
  EXPECT_EQ(gReports[1].number, kPickerPopupClosed);
  EXPECT_EQ(static_cast<const EFI_TIME*>(picker->value)->Day, 10);
  EXPECT_FALSE(picker->IsOpen());

  // Escape: only the close.
  Open();
  gReports.clear();
  Press(0, kScanEscape);
  ASSERT_EQ(Codes(), (std::vector<UINT32>{kTick}));
  EXPECT_FALSE(picker->IsOpen());

  // A click on the picker's own step button steps and keeps it open; one outside closes it.
  Open();
  gReports.clear();
  // Opening loads the bound value again: the day goes from 10 to 11. Had the cancelled step been
  // kept, this click would give 12.
  ClickOn(picker->UpButton(0)->Node());
  EXPECT_TRUE(picker->IsOpen());
  EXPECT_EQ(picker->FieldValue(0), 11);
  ClickOn(picker->DownButton(2)->Node());
  EXPECT_EQ(picker->FieldValue(2), 2022);
  // Steps are not reported; the handler hears of the date when it is set.
  EXPECT_TRUE(gReports.empty());
  // A point near the far corner, away from the picker. The press and release go through the
  // router, as a real click would.
  router_->OnLeftDown(kWidth - 2, kHeight - 2, 0);
  router_->OnLeftUp(kWidth - 2, kHeight - 2, 0);
  EXPECT_FALSE(picker->IsOpen());
  ASSERT_EQ(Codes(), (std::vector<UINT32>{kTick}));
  EXPECT_EQ(static_cast<const EFI_TIME*>(picker->value)->Day, 10);

  // The Set button writes and reports like Enter.
  Open();
  Press(0, kScanDown);
  gReports.clear();
  ClickOn(picker->SetButton()->Node());
  ASSERT_EQ(Codes(), (std::vector<UINT32>{kActivated, kTick}));
  EXPECT_EQ(gReports[0].time.Day, 9);
}

// The key is given to the picker directly, so the result does not depend on the focus. False means
// the key was left unhandled, and no opened report may appear.
TEST_F(PickerTest, GreyedOrHiddenPickerNeitherOpensNorReports) {
  for (WIDGET_STATE state : {WIDGET_STATE::Greyed, WIDGET_STATE::Hidden}) {
    CDatePicker* picker = MakeDate(Date(2023, 3, 10));
    picker->SetState(state);
    EXPECT_FALSE(picker->OnKey(ActionSelect));
    EXPECT_FALSE(picker->IsOpen());
    EXPECT_TRUE(gReports.empty());
    parent_->GetNode()->RemoveChild(picker->Node());
  }
}

// Writing the bound value must not hang on the handler: without one, the day still goes from 10 to
// 11 and the panel closes.
TEST_F(PickerTest, PickerWithoutHandlerStillEditsAndWrites) {
  CDatePicker* picker = MakeDate(Date(2023, 3, 10));
  picker->SetEventHandler(nullptr);
  Open();
  Press(0, kScanUp);
  Press(u'\r');
  EXPECT_FALSE(picker->IsOpen());
  EXPECT_EQ(static_cast<const EFI_TIME*>(picker->value)->Day, 11);
}

// The page code rebuilds the page when the value is set: the picker is gone after its report.
CRenderNode* gRemoveOnSet = nullptr;
void RemoveOnSet(void* item, const WIDGET_EVENT* event, void* value) {
  // Records first: the value lives only during the call, and the removal below may destroy the
  // picker it came from.
  RecordTime(item, event, value);
  if (event->Code == kActivated && gRemoveOnSet != nullptr) {
    gRemoveOnSet->GetParent()->RemoveChild(gRemoveOnSet);
    gRemoveOnSet = nullptr;
  }
}

// Once the set is reported, the picker pointer may dangle, so the checks read gReports and
// gRemoveOnSet and no longer the picker.
TEST_F(PickerTest, SetWhoseHandlerRemovesThePickerTouchesItNoMore) {
  for (bool byButton : {false, true}) {
    SCOPED_TRACE(byButton ? "Set button" : "Enter");
    CDatePicker* picker = MakeDate(Date(2023, 3, 10));
    // Replaces the handler from Make, and does so before opening so that it is in place for the
    // set.
    picker->SetEventHandler(RemoveOnSet);
    Open();
    gReports.clear();
    gRemoveOnSet = picker->Node();
    if (byButton) {
      ClickOn(picker->SetButton()->Node());
      // Only the button held on: the picker died with the report, and nothing followed it.
      EXPECT_EQ(Codes(), (std::vector<UINT32>{kActivated}));
    } else {
      // The key's delivery holds the picker's node through the call, so the close may follow.
      Press(u'\r');
      // Only the first report is fixed here; a close after it is allowed but not required.
      ASSERT_FALSE(gReports.empty());
      EXPECT_EQ(gReports[0].code, kActivated);
    }
    EXPECT_EQ(gRemoveOnSet, nullptr);
    gReports.clear();
  }
}

struct TimeStep {
  UINT8 hour, minute, second;
  // 0 is the hour, 1 the minute and 2 the second, which is also the number of Right presses
  // needed.
  UINT32 field;
  bool up;
  INT32 expected;
};

// Hours run from 0 to 23, minutes and seconds from 0 to 59. A step past either end lands on the
// other: 23 up gives 0, and minute 0 down gives 59.
TEST_F(PickerTest, TimeFieldsWrapRoundTheirRanges) {
  const TimeStep rows[] = {
      {23, 0, 0, 0, true, 0},  {0, 0, 0, 0, false, 23}, {5, 59, 0, 1, true, 0},
      {5, 0, 0, 1, false, 59}, {5, 5, 59, 2, true, 0},  {5, 5, 0, 2, false, 59},
  };
  for (const TimeStep& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.hour) << ":" << int(row.minute) << ":" << int(row.second) << " field "
                                    << row.field);
    // The date members stay zero, as the clock fields do not need them.
    EFI_TIME time = {};
    time.Hour = row.hour;
    time.Minute = row.minute;
    time.Second = row.second;
    CTimePicker* picker = MakeTime(time);
    Open();
    for (UINT32 i = 0; i < row.field; ++i) Press(0, kScanRight);
    Press(0, row.up ? kScanUp : kScanDown);
    EXPECT_EQ(picker->FieldValue(row.field), row.expected);
    Press(0, kScanEscape);
    parent_->GetNode()->RemoveChild(picker->Node());
  }
}

// The hour goes from 5 to 6, Left wraps round to the second, and Down takes that from 5 to 4. The
// date, nanosecond, zone and daylight members start non-zero, so a write that rebuilt the whole
// structure from zero would be noticed.
TEST_F(PickerTest, TimeSetWritesOnlyTheClockMembers) {
  EFI_TIME time = Date(2024, 6, 7);
  time.Hour = 5;
  time.Minute = 5;
  time.Second = 5;
  time.Nanosecond = 1234;
  time.TimeZone = -60;
  time.Daylight = 1;
  CTimePicker* picker = MakeTime(time);
  // The title's colour when no attribute has set one.
  EXPECT_EQ(picker->TitleLabel()->GetNode()->GetForegroundColor(), 0xFF404040u);
  Open();
  EXPECT_EQ(Text(picker->FieldText(0)), u" 05 ");
  EXPECT_EQ(Text(picker->FieldText(1)), u" 05 ");
  // The last field has no spaces round it, like the year of a date.
  EXPECT_EQ(Text(picker->FieldText(2)), u"05");
  EXPECT_EQ(Focused(), picker->FieldLabel(0)->GetNode());
  Press(0, kScanUp);
  Press(0, kScanLeft);
  Press(0, kScanDown);
  Press(u'\r');
  ASSERT_EQ(Codes(), (std::vector<UINT32>{kTick, kActivated, kTick}));
  const EFI_TIME& written = *static_cast<const EFI_TIME*>(picker->value);
  EXPECT_EQ(written.Hour, 6);
  EXPECT_EQ(written.Minute, 5);
  EXPECT_EQ(written.Second, 4);
  EXPECT_EQ(written.Year, 2024);
  EXPECT_EQ(written.Month, 6);
  EXPECT_EQ(written.Day, 7);
  EXPECT_EQ(written.Nanosecond, 1234u);
  EXPECT_EQ(written.TimeZone, -60);
  EXPECT_EQ(written.Daylight, 1);
  // Compares the whole structure, so the handler gets the untouched members too and not just the
  // three clock fields.
  EXPECT_EQ(std::memcmp(&gReports[1].time, &written, sizeof(EFI_TIME)), 0);
}

// One pair of attributes serves the up buttons of all three fields. The down and Set buttons must
// keep index 0, which shows that a picture does not spill over to buttons it was not meant for.
TEST_F(PickerTest, ButtonPicturesComeFromFileAndIndexInEitherOrder) {
  CDatePicker* picker = Adopt(new CDatePicker(parent_->GetNode()));
  const EFI_GUID file = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
  AttributeList list;
  ASSERT_TRUE(list.AppendU16(picker_attr::kUpIndex, 7));  // index before file
  ASSERT_TRUE(list.AppendGuid(picker_attr::kUpFile, file));
  ASSERT_TRUE(list.AppendGuid(picker_attr::kCancelFile, file));  // file before index
  ASSERT_TRUE(list.AppendU16(picker_attr::kCancelIndex, 9));
  ASSERT_TRUE(list.AppendU16(static_cast<Attr>(583), 5));  // the greyed picture: no effect
  picker->ApplyAttributes(list.First());
  for (UINT32 field = 0; field < CFieldPicker::kFields; ++field) {
    const PICTURE_SLOT& normal = picker->UpButton(field)->pictures[LookIndex(Look::Normal)];
    // The index was given before the file, so setting the file must not reset it.
    EXPECT_EQ(normal.index, 7);
    EXPECT_EQ(std::memcmp(&normal.file, &file, sizeof(file)), 0);
    EXPECT_EQ(picker->DownButton(field)->pictures[LookIndex(Look::Normal)].index, 0);
  }
  EXPECT_EQ(picker->CancelButton()->pictures[LookIndex(Look::Normal)].index, 9);
  EXPECT_EQ(picker->SetButton()->pictures[LookIndex(Look::Normal)].index, 0);
}

}  // namespace

namespace {

TEST_F(PickerTest, LookColoursReachTitleAndFieldsButNotWhileOpen) {
  CDatePicker* picker = Adopt(new CDatePicker(parent_->GetNode()));
  AttributeList list;
  ASSERT_TRUE(list.AppendU32(Attr::FgColor, 0xFF000001));
  ASSERT_TRUE(list.AppendU32(Attr::FgColorFocused, 0xFF000002));
  ASSERT_TRUE(list.AppendU32(Attr::FgColorGreyed, 0xFF000003));
  picker->ApplyAttributes(list.First());
  Bind(picker, DataKind::None, nullptr, VALUE_TYPE::Date, PoolValue<EFI_TIME>(Date(2023, 3, 10)), sizeof(EFI_TIME));
  picker->SetEventHandler(RecordTime);
  // The title's colour comes first, then the three fields', so field n is at index n + 1.
  const auto colours = [&] {
    std::vector<UINT32> found = {picker->TitleLabel()->GetNode()->GetForegroundColor()};
    for (UINT32 field = 0; field < CFieldPicker::kFields; ++field) {
      found.push_back(picker->FieldLabel(field)->GetNode()->GetForegroundColor());
    }
    return found;
  };
  const std::vector<UINT32> all = {0xFF000002, 0xFF000002, 0xFF000002, 0xFF000002};
  Focus(picker);
  // Applies the look for the current state and focus, so the colours can be read at once.
  picker->UpdateStateStyle();
  EXPECT_EQ(colours(), all);
  // Open, the fields show the normal and focused colours and keep them whatever the look.
  Open();
  const std::vector<UINT32> open = colours();
  // Index 1 is the day, which has the focus after opening; index 2 is the month, which does not.
  EXPECT_EQ(open[1], 0xFF000002u);
  EXPECT_EQ(open[2], 0xFF000001u);
  // Greyed would normally recolour all four nodes. With the panel open the call below must change
  // none of them, or the focused field could no longer be told apart.
  picker->state = WIDGET_STATE::Greyed;
  picker->UpdateStateStyle();
  EXPECT_EQ(colours(), open);
  Press(0, kScanEscape);
  picker->UpdateStateStyle();
  // After the close the same call takes effect: the state stayed greyed, so the title and the
  // fields all turn to the greyed colour.
  EXPECT_EQ(colours(), (std::vector<UINT32>{0xFF000003, 0xFF000003, 0xFF000003, 0xFF000003}));
}

}  // namespace

namespace {

// The panel's height comes from the bottom edge of its Set button, and the frame and the picker
// have to follow it. This picker is built by hand because Make fixes the height at 140.
TEST_F(PickerTest, AutoHeightPickerFollowsItsOpenPanel) {
  auto* picker = Adopt(new CDatePicker(parent_->GetNode()));
  picker->SetFrameInsets(0, 0);
  picker->Node()->SetAutoHeight(true);
  picker->ApplyAttributes(nullptr);
  Bind(picker, DataKind::None, nullptr, VALUE_TYPE::Date, PoolValue<EFI_TIME>(Date(2023, 3, 10)), sizeof(EFI_TIME));
  picker->SetEventHandler(RecordTime);
  picker->Node()->SetWidth(200);
  Focus(picker);
  Open();
  // Height changes are queued, so they must be flushed before anything is measured.
  CDeferredUpdateList::Instance()->Flush();
  const CRenderNode* set = picker->SetButton()->Node();
  // Y is relative to the parent, so this sum is the height that just holds the button.
  const INT32 needed = set->GetY() + set->GetHeight();
  EXPECT_EQ(picker->FieldsPanel()->GetHeight(), needed);
  EXPECT_EQ(picker->FrameNode()->GetHeight(), needed);
  EXPECT_EQ(picker->Node()->GetHeight(), needed);
  // Taller fields push the buttons down; the panel's watcher grows the panel with them.
  AttributeList taller;
  ASSERT_TRUE(taller.AppendU32(picker_attr::kFieldHeight, 60));
  picker->ApplyAttributes(taller.First());
  // The phases have to run before the flush, so that the moved buttons are noticed and the new
  // heights are queued by then.
  RunPhases();
  CDeferredUpdateList::Instance()->Flush();
  // Proves that the buttons really moved; without it the next check would also pass if the taller
  // fields had no effect at all.
  EXPECT_GT(set->GetY() + set->GetHeight(), needed);
  EXPECT_EQ(picker->FieldsPanel()->GetHeight(), set->GetY() + set->GetHeight());
}

}  // namespace
