// The entry box: its size from the statement, typing with and without the mask, Esc putting
// the text back, and the result that Enter hands to the owner.

#include "engine/forms/textui/popup_edit.h"

#include <string.h>

#include <vector>

#include "tests/host/engine/forms/textui/text_ui_fixture.h"

namespace {

// Builds a string or password statement byte by byte, initializes a POPUP_EDIT from it and feeds
// it actions directly, without an input loop. Make sets up the box and registers EditOwner::Record
// as its callback, Press turns typed keys into key actions, and the static fields of EditOwner
// then tell how often the box reported and with what. Those fields outlive a test, so Make clears
// them each time. The record holds the statement by address, which is why its bytes are a member
// of the fixture.
constexpr UINT8 kIfrString = 0x1C;
constexpr UINT8 kIfrPassword = 0x08;

// A STRING (byte sizes) or PASSWORD (16-bit sizes) statement with the prompt, a variable
// offset and a maximum size.
std::vector<UINT8> Statement(UINT8 opcode, UINT16 offset, UINT8 maximum) {
  const bool password = opcode == kIfrPassword;
  std::vector<UINT8> op(password ? 17 : 16, 0);
  op[0] = opcode;
  op[1] = static_cast<UINT8>(op.size());
  memcpy(&op[2], &test_string::kPrompt, 2);
  memcpy(&op[10], &offset, 2);
  // The question header ends at byte 12 and the minimum comes before the maximum. Single bytes put
  // the maximum at 14, 16-bit sizes put it at 15 and 16; there only the low byte is written and
  // the high one stays zero.
  op[password ? 15 : 14] = maximum;
  return op;
}

struct EditOwner {
  static void Record(OBJECT*, OBJECT*, void* cookie) {
    ++calls;
    lastCookie = cookie;
    // A null cookie means the edit was cancelled. Otherwise the text is copied during the call, so
    // the tests compare this copy and not the pointer left in result_.
    if (cookie != nullptr) text = static_cast<EDIT_RESULT*>(cookie)->Text;
  }
  static inline int calls = 0;
  static inline void* lastCookie = nullptr;
  static inline std::u16string text;
};

class PopupEditTest : public TextUiTest {
 protected:
  POPUP_EDIT* Make(UINT8 opcode, UINT8 maximum, UINT8 mask, const CHAR16* text = u"") {
    statement_ = Statement(opcode, 6, maximum);
    edit_ = CreateObject<POPUP_EDIT>();
    // The text set before Initialize is the one that Esc brings back.
    EXPECT_EQ(edit_->SetText(text), EFI_SUCCESS);
    EXPECT_EQ(edit_->SetMaskMode(mask), EFI_SUCCESS);
    CONTROL_RECORD record = {};
    record.Handle = kEngineStrings;
    record.VariableSlot = 4;
    record.Flags = CONTROL_FLAG_VALID;
    record.Opcode = reinterpret_cast<UINTN>(statement_.data());
    EXPECT_EQ(edit_->Initialize(record), EFI_SUCCESS);
    EXPECT_EQ(edit_->SetCallback(nullptr, EditOwner::Record, &result_), EFI_SUCCESS);
    EditOwner::calls = 0;
    EditOwner::lastCookie = nullptr;
    EditOwner::text.clear();
    return edit_;
  }
  // Runs the keys through the box as its owner's loop would.
  void Press(const std::vector<TypedKey>& keys) {
    ACTION_EVENT* action = ACTION_EVENT::Create();
    for (const TypedKey& typed : keys) {
      // One record serves all the keys, so it is cleared and its key data zeroed before each;
      // otherwise codes of the key before could remain.
      action->ClearAction();
      action->Kind = ActionKind::Key;
      action->Payload.Key = KEY_CODE_DATA{};
      action->Payload.Key.UnicodeChar = typed.character;
      action->Payload.Key.ScanCode = typed.scanCode;
      action->Payload.Key.PhysicalKey = typed.physicalKey;
      // A key that the box refuses, such as F5, must report success as well.
      EXPECT_EQ(edit_->HandleAction(*action), EFI_SUCCESS);
    }
    delete action;
  }
  void TearDown() override {
    delete edit_;
    TextUiTest::TearDown();
  }

  std::vector<UINT8> statement_;
  POPUP_EDIT* edit_ = nullptr;
  EDIT_RESULT result_{};
};

TEST_F(PopupEditTest, APasswordBoxIsAsWideAsItsLongerPartAndHasOneFieldRow) {
  Make(kIfrPassword, 20, 1);
  // The prompt has 14 characters and the field 20, so the field decides the width.
  EXPECT_EQ(edit_->Width, 24);
  // Two border rows and one row for the field.
  EXPECT_EQ(edit_->Height, 3);
  ASSERT_EQ(edit_->Draw(), EFI_SUCCESS);
  FlushScreenBuffer();
  EXPECT_EQ(Find("Enter Password").second, edit_->Row) << "the prompt sits on the top border";
}

TEST_F(PopupEditTest, TypingFollowsTheMaskAndTheMaximum) {
  struct Case {
    UINT8 mask;
    std::vector<TypedKey> keys;
    std::u16string text;
    // What the field row must show: with the mask, one star for each character of the text.
    const char* shown;
  } cases[] = {
      {1, {Char(u'a'), Char(u'b')}, u"ab", "**"},
      {1, {Char(u'a'), Char(u'\u00E9')}, u"a", "*"},
      {0, {Char(u'a'), Char(u'\u00E9')}, u"a\u00E9", "a\u00E9"},
      {0, {Char(u'a'), Char(u'b'), Char(u'c'), Char(u'd'), Char(u'e')}, u"abcd", "abcd"},
      // Lock keys type nothing; a function key is refused; neither changes the text.
      {0, {Char(u'a'), {0, 0, 0, kCapsLockKey}, Scan(scan_code::kF5)}, u"a", "a"},
  };
  for (const Case& c : cases) {
    delete edit_;
    ResetScreenBuffer();
    // The maximum is 4, so the fifth letter of the "abcde" case is dropped.
    Make(kIfrString, 4, c.mask);
    Press(c.keys);
    EXPECT_EQ(std::u16string(edit_->Text()), c.text);
    ASSERT_EQ(edit_->Draw(), EFI_SUCCESS);
    FlushScreenBuffer();
    EXPECT_NE(Row(edit_->Row + 1).find(c.shown), std::string::npos) << Row(edit_->Row + 1);
  }
}

TEST_F(PopupEditTest, EscPutsBackTheTextOfBeforeTheEditAndReportsNoCookie) {
  Make(kIfrString, 10, 0, u"x");
  Press({Char(u'a'), Char(u'b'), kBackspace, Char(u'c'), kEscape});
  EXPECT_EQ(std::u16string(edit_->Text()), u"x");
  // A cancelled edit is reported too, once, and the null cookie tells it from an accepted one.
  EXPECT_EQ(EditOwner::calls, 1);
  EXPECT_EQ(EditOwner::lastCookie, nullptr);
  EXPECT_EQ(edit_->Editing, 0);
}

TEST_F(PopupEditTest, EnterHandsOverWhereTheValueGoesAndTheText) {
  Make(kIfrString, 10, 0);
  Press({Char(u'a'), Char(u'c'), kEnter});
  ASSERT_EQ(EditOwner::lastCookie, &result_);
  EXPECT_EQ(EditOwner::text, u"ac");
  // The slot comes from the control record and the offset from the statement.
  EXPECT_EQ(result_.VariableSlot, 4u);
  EXPECT_EQ(result_.StorageOffset, 6u);
  // The width follows the maximum, 10 characters of 2 bytes, and not the two characters typed.
  EXPECT_EQ(result_.StorageWidth, 20u) << "two bytes a character";
}

TEST_F(PopupEditTest, AClickOutsideCancelsAndOneInsideDoesNothing) {
  Make(kIfrString, 10, 0);
  ASSERT_EQ(edit_->Draw(), EFI_SUCCESS);
  ACTION_EVENT* action = ACTION_EVENT::Create();
  action->Kind = ActionKind::Pointer;
  // The row comes before the column. One row down and one column in from the corner is the first
  // cell inside the frame.
  action->Payload.Pointer = {static_cast<UINT32>(edit_->Row + 1), static_cast<UINT32>(edit_->Column + 1), 2};
  EXPECT_EQ(edit_->HandleAction(*action), EFI_SUCCESS);
  EXPECT_EQ(EditOwner::calls, 0);
  action->Payload.Pointer = {0, 0, 2};
  EXPECT_EQ(edit_->HandleAction(*action), EFI_SUCCESS);
  EXPECT_EQ(EditOwner::calls, 1);
  EXPECT_EQ(EditOwner::lastCookie, nullptr);
  delete action;
}

TEST_F(PopupEditTest, EveryCopyOfAMaskedTextIsWipedBeforeItIsFreed) {
  const std::u16string secret = u"Pw9!";
  std::vector<UINT8> bytes(secret.size() * 2);
  memcpy(bytes.data(), secret.data(), bytes.size());
  // The watch starts before the box exists, so that buffers freed while typing are looked at as
  // well.
  firmware_.Pool().WatchFreedFor(bytes);
  Make(kIfrPassword, 8, 1);
  // Erasing and retyping the last character takes the text through a shorter state and back to the
  // full one.
  Press({Char(u'P'), Char(u'w'), Char(u'9'), Char(u'!'), kBackspace, Char(u'!')});
  ASSERT_EQ(edit_->Draw(), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(edit_->Text()), secret);
  delete edit_;
  // The box has to be gone before the count, so that what its destructor frees is included. The
  // null pointer keeps TearDown from deleting it again.
  edit_ = nullptr;
  EXPECT_EQ(firmware_.Pool().FreedWithWatched(), 0u);
}

}  // namespace
