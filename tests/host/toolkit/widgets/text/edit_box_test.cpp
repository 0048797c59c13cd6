/*
 * Drives an edit box through keys, clicks and blurs, and checks what it shows, what it commits and
 * what it asks of the host. The fixture binds a box to a range or limits record and a value, sets
 * RecordNumber as its handler and focuses it last, so the keys pressed next reach it. Committed
 * numbers gather in the file-wide gCommitted, which outlives a test and is therefore emptied in
 * SetUp. Messages, keyboard requests and hides are counted in messages_, the installed widget
 * host.
 */
#include "toolkit/widgets/text/edit_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "string_ids.h"
#include "tests/host/toolkit/widgets/text/controls_test.h"

namespace {

// A null text becomes "(none)", so a missing text fails a comparison visibly and is not taken for
// an empty one.
std::u16string Text(const CHAR16* text) {
  return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"(none)";
}

// Keeps what an Activated call carried: the handler's value lives only during the call.
std::vector<INT64> gCommitted;
// Reads the value as a full INT64 even for one- and two-byte fields, so it suits number boxes.
// Other event codes and a null value leave the list alone.
void RecordNumber(void* item, const WIDGET_EVENT* event, void* value) {
  if (event->Code == 9 && value != nullptr) gCommitted.push_back(*static_cast<const INT64*>(value));
}

// The message is recorded before the hook runs, so a hook that causes a second message still finds
// the first one counted.
struct MessageHost : RecordingHost {
  EFI_STATUS ShowMessage(UINT16 titleId, UINT16 textId, UINT8 type) override {
    const EFI_STATUS status = RecordingHost::ShowMessage(titleId, textId, type);
    if (onMessage) onMessage();
    return status;
  }
  std::function<void()> onMessage;
};

class EditBoxTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    gCommitted.clear();
    // Comes after the base set-up, so messages_ is the host in force when the test body starts.
    SetWidgetHost(&messages_);
    parent_ = MakeParent();
  }
  // size is in bytes and must match the value: 1 for U8, 2 for S16, 6 for the text "ab" with its
  // terminator.
  CEditBox* Make(DataKind kind, DATA_RECORD* record, VALUE_TYPE type, void* value, UINTN size) {
    auto* box = Adopt(new CEditBox(parent_->GetNode()));
    box->Node()->SetWidth(120);
    box->Node()->SetHeight(30);
    Bind(box, kind, record, type, value, size);
    box->SetEventHandler(RecordNumber);
    Focus(box);
    return box;
  }
  CEditBox* MakeU8(UINT8 minimum, UINT8 maximum, UINT8 step, UINT8 start, DisplayFlag display = DisplayFlag::Signed) {
    const RANGE_U8_RECORD record = {DataKind::RangeU8, minimum, maximum, step, static_cast<UINT8>(display)};
    return Make(DataKind::RangeU8, PoolRecord(record), VALUE_TYPE::U8, PoolValue<UINT8>(start), 1);
  }
  // Press names no target, so box must hold the focus; otherwise its length never falls and the
  // loop does not end.
  void Clear(CEditBox* box) {
    while (box->Length() != 0) Press(u'\b');
  }
  void Enter() { Press(u'\r'); }

  MessageHost messages_;
  EventRecorder* parent_ = nullptr;
};

// Steps count from the minimum: 152 is 142 above 10, which holds 28 whole steps of 5, so 150 is
// committed. 185 is exactly 35 steps up and stays. 300 has to be judged before narrowing, as in
// eight bits it would become 44 and pass.
TEST_F(EditBoxTest, OutOfRangeGivesOneErrorAndTheOldValueAndStepsRoundDown) {
  CEditBox* box = MakeU8(10, 200, 5, 100);
  EXPECT_EQ(box->MinimumLength(), 2);
  EXPECT_EQ(box->MaximumLength(), 3);
  struct Row {
    std::u16string typed;
    bool error;
    INT64 committed;
  } rows[] = {{u"250", true, 0}, {u"300", true, 0}, {u"5", true, 0}, {u"152", false, 150}, {u"185", false, 185}};
  size_t errors = 0;
  for (const Row& row : rows) {
    // Taken before typing, since a refused entry must bring back this text.
    const std::u16string before = Text(box->ValueText());
    Clear(box);
    Type(row.typed);
    Enter();
    if (row.error) {
      ++errors;
      EXPECT_TRUE(gCommitted.empty()) << "typed " << std::string(row.typed.begin(), row.typed.end());
      EXPECT_EQ(Text(box->EditText()), before);
    } else {
      ASSERT_EQ(gCommitted.size(), 1u);
      EXPECT_EQ(gCommitted.back(), row.committed);
      EXPECT_EQ(Text(box->EditText()), Text(box->ValueText()));
      gCommitted.clear();
    }
    // Comparing with the running total after every row catches a missing message as well as a
    // doubled one.
    ASSERT_EQ(messages_.messages.size(), errors);
  }
  EXPECT_EQ(messages_.messages[0].title, Str::ErrorTitle);
  EXPECT_EQ(messages_.messages[0].text, Str::InvalidInputRange);
  EXPECT_EQ(Text(box->ValueText()), u"185");
}

TEST_F(EditBoxTest, TheErrorDialogsBlurDoesNotCommitAgain) {
  CEditBox* box = MakeU8(10, 200, 5, 100);
  // Replace mode lets "250" take the place of "100" without clearing the field first.
  box->replaceMode = true;
  // The dialog takes the focus, as the real one does; a field still dirty would commit on
  // that blur and open the dialog again.
  auto* other = Adopt(new CEditBox(parent_->GetNode()));
  // Makes the second box able to take the focus that the hook gives it.
  other->SetSelectable(true);
  other->RegisterFocusable();
  messages_.onMessage = [&] { ui_->SetFocus(other->Node()); };
  Type(u"250");
  EXPECT_EQ(Text(box->EditText()), u"250");
  Enter();
  EXPECT_EQ(messages_.messages.size(), 1u);
  EXPECT_FALSE(box->IsDirty());
  EXPECT_EQ(Text(box->EditText()), u"100");
}

// "-100" has four characters and "100" three, so the longer bound sets the maximum length. The
// minus key steps here: -99 becomes -100, and a second press stays there because -101 is below the
// minimum.
TEST_F(EditBoxTest, SignedFieldsTakeTheirLongerBoundAndStepToIt) {
  const RANGE_S16_RECORD record = {DataKind::RangeS16, -100, 100, 1, static_cast<UINT8>(DisplayFlag::Signed)};
  CEditBox* box = Make(DataKind::RangeS16, PoolRecord(record), VALUE_TYPE::S16, PoolValue<INT16>(-99), 2);
  EXPECT_EQ(box->MinimumLength(), 0);
  EXPECT_EQ(box->MaximumLength(), 4);
  Press(u'-');
  EXPECT_EQ(Text(box->EditText()), u"-100");
  Press(u'-');
  EXPECT_EQ(Text(box->ValueText()), u"-100");
  Enter();
  ASSERT_EQ(gCommitted.size(), 1u);
  EXPECT_EQ(gCommitted.back(), -100);
  Clear(box);
  Type(u"7");
  Enter();
  ASSERT_EQ(gCommitted.size(), 2u);
  EXPECT_EQ(gCommitted.back(), 7);
  Press(u'+');
  EXPECT_EQ(Text(box->ValueText()), u"8");
  EXPECT_TRUE(messages_.messages.empty());
}

// G and the point are dropped while a and f are kept in upper case, leaving "AF". The maximum 0xFF
// has two hex digits, hence the length of 2.
TEST_F(EditBoxTest, HexFieldsTakeHexDigitsInUpperCase) {
  CEditBox* box = MakeU8(0, 0xFF, 1, 0x1, DisplayFlag::Hex);
  EXPECT_EQ(box->MaximumLength(), 2);
  EXPECT_EQ(Text(box->EditText()), u"1");
  Clear(box);
  Type(u"aG.f");
  EXPECT_EQ(Text(box->EditText()), u"AF");
  Enter();
  ASSERT_EQ(gCommitted.size(), 1u);
  EXPECT_EQ(gCommitted.back(), 0xAF);
  EXPECT_EQ(messages_.hides > 0, true);
}

// The edit text keeps the real characters and the label gets one star for each. The space in "c d"
// is dropped, so "ab" grows to "abcd".
TEST_F(EditBoxTest, MaskedFieldsShowStarsAndRefuseSpaces) {
  const TEXT_LIMITS_RECORD record = {DataKind::TextLimits, 0, 8};
  CEditBox* box = Make(DataKind::TextLimits, PoolRecord(record), VALUE_TYPE::Masked, PoolText(u"ab"), 6);
  EXPECT_EQ(Text(box->Label()->Text()), u"**");
  Type(u"c d");
  EXPECT_EQ(Text(box->EditText()), u"abcd");
  EXPECT_EQ(Text(box->Label()->Text()), u"****");
}

// A lone "5" is below the minimum 10 yet stays while typing; the range matters at commit. The blur
// then commits 50, which is eight steps above 10.
TEST_F(EditBoxTest, InReplaceModeTheFirstDigitReplacesAndLeavingCommits) {
  CEditBox* box = MakeU8(10, 200, 5, 100);
  box->replaceMode = true;
  Type(u"5");
  EXPECT_EQ(Text(box->EditText()), u"5");
  Type(u"0");
  box->OnBlur();
  ASSERT_EQ(gCommitted.size(), 1u);
  EXPECT_EQ(gCommitted.back(), 50);
  EXPECT_FALSE(box->IsDirty());
  // Leaving a field that was not typed in commits nothing.
  box->OnBlur();
  EXPECT_EQ(gCommitted.size(), 1u);
}

// A row that moves the focus on when it gets Down.
class DownTaker : public CComponent {
 public:
  explicit DownTaker(CRenderNode* parent) : CComponent(parent) {}
  // Counts and takes Down; other actions return false, so they stay unhandled here.
  bool OnKey(UINT32 action) override {
    if (action != ActionDown) return false;
    ++downs;
    return true;
  }
  int downs = 0;
};

// The box is a child of the row and gets Select directly, so the single Down counted by the row
// comes from the box.
TEST_F(EditBoxTest, EnterOnAMaskedFieldMovesTheFocusOn) {
  const TEXT_LIMITS_RECORD limits = {DataKind::TextLimits, 0, 8};
  auto* row = Adopt(new DownTaker(parent_->GetNode()));
  CEditBox* box = Adopt(new CEditBox(row->GetNode()));
  Bind(box, DataKind::TextLimits, PoolRecord(limits), VALUE_TYPE::Masked, PoolText(u"pw"), 6);
  EXPECT_TRUE(box->OnKey(ActionSelect));
  EXPECT_EQ(row->downs, 1);
  // Only items of the hand-over kind get the text; this one does not.
  EXPECT_TRUE(gCommitted.empty());
}

TEST_F(EditBoxTest, AClickAsksForTheKeyboardOfTheValueAndAClickOnItKeepsIt) {
  CEditBox* decimal = MakeU8(0, 200, 1, 5);
  CEditBox* hex = MakeU8(0, 200, 1, 5, DisplayFlag::Hex);
  const TEXT_LIMITS_RECORD limits = {DataKind::TextLimits, 0, 8};
  CEditBox* text = Make(DataKind::TextLimits, PoolRecord(limits), VALUE_TYPE::String, PoolText(u"ab"), 6);
  for (CEditBox* box : {decimal, hex, text}) box->OnClick(1, 1, 0, nullptr);
  EXPECT_EQ(messages_.keyboards,
            (std::vector<KeyboardKind>{KeyboardKind::Decimal, KeyboardKind::Hex, KeyboardKind::Text}));
  // Earlier focus changes and clicks may have hidden the keyboard already, so the count starts
  // afresh.
  messages_.hides = 0;
  // A press on the keyboard panel is also outside the box; hiding the panel then would take it
  // away while it is being used.
  messages_.panelPressed = true;
  text->OnClickOutside(200, 100, 0, nullptr);
  EXPECT_EQ(messages_.hides, 0);
  messages_.panelPressed = false;
  text->OnClickOutside(200, 100, 0, nullptr);
  EXPECT_EQ(messages_.hides, 1);
}

}  // namespace
