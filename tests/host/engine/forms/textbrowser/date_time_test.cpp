#include "tests/host/engine/forms/textbrowser/browser_fixture.h"

#include "engine/forms/textbrowser/date_time_controls.h"
#include "engine/forms/textbrowser/store_values.h"
#include "platform/runtime/services.h"

namespace {

enum : UINT8 { kInVariable = 0x00, kInClock = 0x10, kInWakeup = 0x20 };

std::vector<UINT8> DateOp(UINT16 prompt, UINT16 offset, UINT8 storage) {
  return Op(0x1A, Cat({Prompted(prompt, 40, offset), {storage}}));
}
std::vector<UINT8> TimeOp(UINT16 prompt, UINT16 offset, UINT8 storage) {
  return Op(0x1B, Cat({Prompted(prompt, 41, offset), {storage}}));
}

EFI_TIME Date(UINT16 year, UINT8 month, UINT8 day, UINT8 hour = 12, UINT8 minute = 0, UINT8 second = 0) {
  EFI_TIME time = {};
  time.Year = year;
  time.Month = month;
  time.Day = day;
  time.Hour = hour;
  time.Minute = minute;
  time.Second = second;
  time.TimeZone = 0x07FF;
  return time;
}

EFI_TIME gWakeup = {};
BOOLEAN gWakeupEnabled = FALSE;
EFI_STATUS EFIAPI SetWakeup(BOOLEAN enable, const EFI_TIME* time) {
  gWakeupEnabled = enable;
  gWakeup = *time;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GetWakeup(BOOLEAN* enabled, BOOLEAN* pending, EFI_TIME* time) {
  *enabled = gWakeupEnabled;
  *pending = FALSE;
  *time = gWakeup;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RefuseTime(const EFI_TIME*) { return EFI_DEVICE_ERROR; }

class DateTimeTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    gDateTimeNumericPatched = FALSE;
  }
  void TearDown() override {
    gDateTimeNumericPatched = FALSE;
    BrowserTest::TearDown();
  }
};

TEST_F(DateTimeTest, TheWeekdayAndFieldsShowAndPlusStepsTheSelectedField) {
  std::vector<UINT8> store(64, 0);
  store[0] = 0xE7, store[1] = 0x03, store[2] = 1, store[3] = 1;  // 999-01-01 in the variable
  AddVariables(store);
  AddControl(CONTROL_TYPE_DATE, DateOp(String(u"Date"), 0, kInVariable));
  AddControl(CONTROL_TYPE_TIME, TimeOp(String(u"Time"), 4, kInClock));
  FinishPage(u"Main");
  firmware_.Time().Set(Date(2024, 1, 1, 23, 0, 30));
  Start();
  Browse();
  EXPECT_NE(Row(3).find("[Tuesday 01/01/0999]"), std::string::npos) << Row(3);

  // Month, then Tab to the day, then '+' twice; the year field shows its four digits.
  Browse({Char(u'+'), Char(u'\t'), Char(u'+'), Char(u'\t')});
  EXPECT_EQ(Stored(2, 0, 4), (std::vector<UINT8>{0xE7, 0x03, 2, 2}));

  // The time lives in the clock: '+' on the hour 23 gives 0.
  Browse({kDown, Char(u'+')});
  EXPECT_EQ(firmware_.Time().Now().Hour, 0);
  // A rolling two-digit entry: 2, 5, 3 leave 53, which Tab writes as typed.
  Browse({Char(u'\t'), Char(u'2'), Char(u'5'), Char(u'3'), Char(u'\t')});
  EXPECT_NE(Row(4).find("[00:53:"), std::string::npos) << Row(4);
  EXPECT_EQ(firmware_.Time().Now().Minute, 53);
}

TEST_F(DateTimeTest, AFieldRefusedByTheClockKeepsItsOwnValuePending) {
  AddVariables();
  AddControl(CONTROL_TYPE_DATE, DateOp(String(u"Date"), 0, kInClock));
  FinishPage(u"Main");
  firmware_.Time().Set(Date(2023, 4, 30));
  Start();
  // Day 31 of April is refused: day 1 of the same month is written.
  Browse({Char(u'\t'), Char(u'+')});
  EXPECT_EQ(firmware_.Time().Now().Day, 1);
  EXPECT_EQ(firmware_.Time().Now().Month, 4);

  // A clock that refuses every write: the month field keeps the month, so the commit after the
  // clock recovers writes a month and not the year.
  firmware_.Time().Set(Date(2023, 5, 10));
  Browse({Char(u'\t'), Char(u'\t')});  // back to the month
  auto* runtime = const_cast<EFI_RUNTIME_SERVICES*>(gRT);
  const auto savedSet = runtime->SetTime;
  runtime->SetTime = RefuseTime;
  Browse({Char(u'+')});
  runtime->SetTime = savedSet;
  Browse({Char(u'\t')});
  EXPECT_EQ(firmware_.Time().Now().Month, 6);
  EXPECT_EQ(firmware_.Time().Now().Year, 2023);
}

TEST_F(DateTimeTest, ValuesGoToTheStoreTheirQuestionNames) {
  AddVariables();
  AddControl(CONTROL_TYPE_TIME, TimeOp(String(u"Variable Time"), 8, kInVariable));
  AddControl(CONTROL_TYPE_DATE, DateOp(String(u"Variable Date"), 12, kInVariable));
  AddControl(CONTROL_TYPE_DATE, DateOp(String(u"Clock Date"), 16, kInClock));
  AddControl(CONTROL_TYPE_TIME, TimeOp(String(u"Alarm"), 20, kInWakeup));
  FinishPage(u"Main");
  JoinTables();
  CONTROL_RECORD* time = nullptr;
  CONTROL_RECORD* date = nullptr;
  CONTROL_RECORD* clock = nullptr;
  CONTROL_RECORD* alarm = nullptr;
  ASSERT_EQ(GetPageControl(1, 0, &time), EFI_SUCCESS);
  ASSERT_EQ(GetPageControl(1, 1, &date), EFI_SUCCESS);
  ASSERT_EQ(GetPageControl(1, 2, &clock), EFI_SUCCESS);
  ASSERT_EQ(GetPageControl(1, 3, &alarm), EFI_SUCCESS);
  gCurrentPage = 1;

  // Out-of-range fields keep the stored ones: 25:61:10 over 10:20:30 stores 10:20:10.
  const EFI_TIME stored = Date(2000, 1, 1, 10, 20, 30);
  ASSERT_EQ(WriteDateTimeValue(time, &stored), EFI_SUCCESS);
  const EFI_TIME wild = Date(2000, 1, 1, 25, 61, 10);
  ASSERT_EQ(WriteDateTimeValue(time, &wild), EFI_SUCCESS);
  EXPECT_EQ(Stored(2, 8, 3), (std::vector<UINT8>{10, 20, 10}));

  // A month of 13 over a stored 14 takes the fixed 1; a day of 0 stays 0.
  const std::vector<UINT8> month14 = {0xD0, 0x07, 14, 5};
  ASSERT_EQ(WriteCachedValue(2, 12, 4, month14.data()), EFI_SUCCESS);
  const EFI_TIME month13 = Date(2001, 13, 0);
  ASSERT_EQ(WriteDateTimeValue(date, &month13), EFI_SUCCESS);
  EXPECT_EQ(Stored(2, 12, 4), (std::vector<UINT8>{0xD1, 0x07, 1, 0}));

  // The clock's date leaves the variable alone.
  const std::vector<UINT8> before = Stored(2, 16, 4);
  const EFI_TIME leap = Date(2000, 2, 29);
  ASSERT_EQ(WriteDateTimeValue(clock, &leap), EFI_SUCCESS);
  EXPECT_EQ(firmware_.Time().Now().Day, 29);
  EXPECT_EQ(Stored(2, 16, 4), before);

  // The wake-up time is written with the alarm enabled.
  auto* runtime = const_cast<EFI_RUNTIME_SERVICES*>(gRT);
  const auto savedSet = runtime->SetWakeupTime;
  const auto savedGet = runtime->GetWakeupTime;
  runtime->SetWakeupTime = SetWakeup;
  runtime->GetWakeupTime = GetWakeup;
  const EFI_TIME six = Date(2000, 1, 1, 6, 30, 0);
  EXPECT_EQ(WriteDateTimeValue(alarm, &six), EFI_SUCCESS);
  EXPECT_TRUE(gWakeupEnabled);
  EFI_TIME read = {};
  EXPECT_EQ(ReadDateTimeValue(alarm, &read), EFI_SUCCESS);
  EXPECT_EQ(read.Hour, 6);
  runtime->SetWakeupTime = savedSet;
  runtime->GetWakeupTime = savedGet;
}

// Once the graphical setup starts, date and numeric questions no longer draw in text mode.
TEST_F(DateTimeTest, SetupStartingTurnsOffTextDrawingOfDatesForGood) {
  AddVariables();
  AddControl(CONTROL_TYPE_DATE, DateOp(String(u"Date"), 0, kInClock));
  FinishPage(u"Main");
  firmware_.Time().Set(Date(2024, 1, 1));
  Start();
  Browse();
  EXPECT_NE(Row(3).find("Monday"), std::string::npos);
  PatchDateTimeNumericClasses();
  ClearTextScreen();
  Browse();
  EXPECT_EQ(Row(3).find("Monday"), std::string::npos) << Row(3);
}

// After setup starts, a pointer action away from a time's row still writes its typed digits,
// as any action that is not the time's own does; a date keeps its digits for the graphical pages.
TEST_F(DateTimeTest, APointerAwayFromATimeCommitsItsDigitsOnceSetupStarted) {
  AddVariables();
  AddControl(CONTROL_TYPE_TIME, TimeOp(String(u"Time"), 0, kInClock));
  AddControl(CONTROL_TYPE_DATE, DateOp(String(u"Date"), 4, kInClock));
  FinishPage(u"Main");
  firmware_.Time().Set(Date(2024, 1, 1, 12, 0, 0));
  Start();
  PatchDateTimeNumericClasses();
  Browse({Char(u'3')});
  ASSERT_EQ(firmware_.Time().Now().Hour, 12);

  ACTION_EVENT& event = *gApplication->Event;
  const auto away = [&](CONTROL& control) {
    event.ClearAction();
    event.Kind = ActionKind::Pointer;
    event.Payload.Pointer = {control.Row + 5u, control.Column, 2};
    return control.HandleAction(event);
  };
  CONTROL& time = *ControlsArea()->Control(0);
  EXPECT_EQ(away(time), EFI_UNSUPPORTED);
  EXPECT_EQ(firmware_.Time().Now().Hour, 23);

  // The date's typed day waits: the pointer leaves it pending.
  ASSERT_TRUE(ControlsArea()->FocusControl(1));
  CONTROL& date = *ControlsArea()->Control(1);
  Browse({Char(u'\t'), Char(u'9')});
  EXPECT_EQ(away(date), EFI_UNSUPPORTED);
  EXPECT_EQ(firmware_.Time().Now().Day, 1);
  EXPECT_EQ(date.Editing, 1);
}

}  // namespace
