// The list in option mode: a check box's two options, wrapping and paging, and Enter and Esc
// reported to the owner.

#include "engine/forms/textui/popup_list.h"

#include "tests/host/engine/forms/textui/text_ui_fixture.h"

namespace {

// Gives a POPUP_LIST one CHECKBOX statement and drives it key by key through HandleAction, without
// a loop. ListOwner::Record notes each report: the option's number on Enter, -1 for the null
// cookie of Esc, and -2 as long as nothing was reported. The steps of the test depend on their
// order, since each key starts from the option the last one left selected.
struct ListOwner {
  static void Record(OBJECT*, OBJECT*, void* cookie) {
    ++calls;
    chosen = cookie != nullptr ? *static_cast<UINT16*>(cookie) : -1;
  }
  static inline int calls = 0;
  static inline int chosen = -2;
};

class PopupListTest : public TextUiTest {
 protected:
  void TearDown() override {
    delete list_;
    TextUiTest::TearDown();
  }
  void Press(TypedKey typed) {
    ACTION_EVENT* action = ACTION_EVENT::Create();
    action->Kind = ActionKind::Key;
    action->Payload.Key.UnicodeChar = typed.character;
    action->Payload.Key.ScanCode = typed.scanCode;
    EXPECT_EQ(list_->HandleAction(*action), EFI_SUCCESS);
    delete action;
  }

  POPUP_LIST* list_ = nullptr;
};

TEST_F(PopupListTest, ACheckBoxListsItsTwoStatesWrapsAndReportsTheChoice) {
  // CHECKBOX: header, prompt, help, question id, varstore, offset, flags, checkbox flags.
  const UINT8 checkbox[] = {
      0x06, 14, UINT8(test_string::kTitle), UINT8(test_string::kTitle >> 8), 0, 0, 1, 0, 1, 0, 0, 0, 0, 0};
  CONTROL_RECORD record = {};
  record.Handle = reinterpret_cast<UINTN>(gEngineHiiHandle);
  record.Flags = CONTROL_FLAG_VALID;
  record.Opcode = reinterpret_cast<UINTN>(checkbox);
  list_ = CreateObject<POPUP_LIST>();
  ASSERT_EQ(list_->Initialize(record), EFI_SUCCESS);
  ASSERT_EQ(list_->ItemCount(), 2);
  IgnoreStatus(list_->SetCallback(nullptr, ListOwner::Record, nullptr));
  ListOwner::calls = 0;

  Press(kUp);
  EXPECT_EQ(list_->Selected, 1) << "Up on the first option wraps to the last";
  Press(kDown);
  EXPECT_EQ(list_->Selected, 0);
  // The list has only two options, so a page would lead past the end. Unlike the arrows, paging
  // does not wrap.
  Press(Scan(scan_code::kPageDown));
  EXPECT_EQ(list_->Selected, 1) << "paging stops at the last option";
  ASSERT_EQ(list_->Draw(), EFI_SUCCESS);
  // Draw fills the screen buffer only; Find reads the console, which the flush brings up to date.
  FlushScreenBuffer();
  const auto enabled = Find("Enabled");
  ASSERT_NE(enabled.second, -1) << "the options are the engine's strings";
  EXPECT_EQ(AttributeAt(enabled), 0x0F) << "the selected option";
  // "Disabled" is option 0 and "Enabled" option 1, so the number reported is also the state of the
  // check box.
  EXPECT_EQ(Find("Disabled").second + 1, enabled.second);
  EXPECT_NE(Find(" Boot Menu ").second, -1) << "the statement's prompt is the title";

  Press(kEnter);
  EXPECT_EQ(ListOwner::chosen, 1);
  Press(kEscape);
  EXPECT_EQ(ListOwner::chosen, -1);
  // Enter and Esc make the two reports; moving the selection makes none.
  EXPECT_EQ(ListOwner::calls, 2);
}

}  // namespace
