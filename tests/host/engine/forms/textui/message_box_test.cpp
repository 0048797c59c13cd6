// The message box on the fake console: answers by key, its button sets, text placement and
// width, the progress bar, and a box kept inside the grid.

#include "engine/forms/textui/message_box.h"

#include <string>
#include <vector>

#include "engine/core/entry/post_status.h"
#include "tests/host/engine/forms/textui/text_ui_fixture.h"

namespace {

// Tests the message box in two ways. Behaviour tests queue keys with Type and call RunMessageBox,
// which returns only once the box is answered or cannot be shown, then read the console or the
// rows kept just before the last key. Layout tests build a box from text_ with Drawn, call Draw
// themselves and compare the console with the position and size held in box_. Drawn overwrites
// box_, so a test that makes several boxes deletes the old one and resets the screen buffer first.
// The last test draws a bare POPUP_WINDOW instead.
class MessageBoxTest : public TextUiTest {
 protected:
  // A box of the engine's strings, laid out and drawn but not run.
  MESSAGE_BOX* Drawn(const MESSAGE_BOX_DESCRIPTOR* descriptor, UINT8 style) {
    box_ = CreateObject<MESSAGE_BOX>();
    CONTROL_RECORD record = {};
    record.Handle = kEngineStrings;
    record.Flags = CONTROL_FLAG_VALID;
    // The descriptor travels as an address, so the layout tests use the fixture member text_,
    // which stays in place until TearDown has deleted the box.
    record.Opcode = reinterpret_cast<UINTN>(descriptor);
    EXPECT_EQ(box_->Initialize(record), EFI_SUCCESS);
    EXPECT_EQ(box_->SetButtonStyle(style), EFI_SUCCESS);
    return box_;
  }
  void TearDown() override {
    delete box_;
    TextUiTest::TearDown();
  }
  // The bottom border is row Row + Height - 1 and the bar stands right above it: a box at row 10
  // with height 8 has its border on row 17 and its bar on row 16.
  std::string BarRow() { return Row(box_->Row + box_->Height - 2); }

  MESSAGE_BOX* box_ = nullptr;
  MESSAGE_BOX_DESCRIPTOR text_ = {0, 0, kEngineStrings, 0};
};

TEST_F(MessageBoxTest, AnswersByKey) {
  struct Case {
    std::vector<TypedKey> keys;
    UINT8 style;
    // The chosen button counted from the left, starting at 0. Esc gives 1, with or without
    // buttons. Two Rights on a pair still answer 1, so the choice stops at the last button and
    // does not wrap back to 0.
    UINT8 answer;
  } cases[] = {
      {{kEnter}, button_set::kYesNo, 0},
      {{kRight, kEnter}, button_set::kYesNo, 1},
      {{kRight, kLeft, kEnter}, button_set::kYesNo, 0},
      {{kRight, kRight, kEnter}, button_set::kOkCancel, 1},
      {{kEscape}, button_set::kYesNo, 1},
      {{Char(u'x'), kEscape}, button_set::kNone, 1},
      // One "Ok": the arrows have nothing to move to, whatever the set's number.
      {{kRight, kEnter}, button_set::kOk, 0},
      {{kRight, kEnter}, 6, 0},
      {{kRight, kEnter}, 15, 0},
      // Own buttons without ids: nothing to draw, Esc still answers.
      {{kRight, kEscape}, button_set::kOwn, 1},
  };
  for (const Case& c : cases) {
    // Type also queues four guard Esc keys, which a box answered in time leaves unread; the reset
    // keeps them from answering the next case.
    firmware_.ConIn().Reset();
    Type(c.keys);
    EXPECT_EQ(RunMessageBox(MessageBoxDescriptor(MessageBoxRow::ExitWithoutSaving), c.style), c.answer)
        << "style " << int(c.style) << ", " << c.keys.size() << " keys";
    EXPECT_EQ(gCurrentActionEvent, nullptr) << "the box's own action record is gone again";
  }
}

TEST_F(MessageBoxTest, AYesNoBoxShowsItsTitleQuestionAndTheChosenButton) {
  Type({kRight, kEnter});
  ASSERT_EQ(RunMessageBox(MessageBoxDescriptor(MessageBoxRow::ExitWithoutSaving), button_set::kYesNo), 1);
  const auto title = Find(" Exit Without Saving ");
  const auto question = Find("Quit without saving?");
  ASSERT_NE(title.second, -1);
  ASSERT_NE(question.second, -1);
  // The title stands on the top border, so one blank row separates it from the question.
  EXPECT_EQ(title.second + 2, question.second) << "the text starts on the second row inside the frame";
  // Right moved the choice from Yes to No: white on black marks the chosen button, white on blue
  // the rest of the box.
  EXPECT_EQ(AttributeAt(Find("No")), 0x0F) << "the chosen button";
  EXPECT_EQ(AttributeAt(Find("Yes")), 0x1F);
  EXPECT_EQ(AttributeAt(question), 0x1F);
}

TEST_F(MessageBoxTest, WhileTheFrontEndRunsTheScreenUnderTheBoxComesBack) {
  // This text lies near the middle of the grid, where the box will open, and it is flushed so that
  // it is on the console before the box covers it.
  WriteScreenString(40, 15, u"underneath", 0x07);
  MarkAllScreenRowsDirty();
  FlushScreenBuffer();
  gPostStatus = 5;
  Type({kEnter});
  EXPECT_EQ(RunMessageBox(MessageBoxDescriptor(MessageBoxRow::ExitWithoutSaving), button_set::kYesNo), 0);
  // The status is a global, so it is put back before the checks and does not reach later tests.
  gPostStatus = 0;
  // ShownRow looks at the rows kept just before Enter, while the box was open; Find looks at the
  // console after it closed.
  EXPECT_NE(ShownRow("Quit without saving?"), -1);
  EXPECT_EQ(Find("Quit without saving?").second, -1);
  EXPECT_EQ(Find("underneath"), std::make_pair(40, 15));
}

TEST_F(MessageBoxTest, WithoutAKeyboardNoBoxIsShownAndNothingIsAnswered) {
  const std::string before = Screen();
  auto* keyboard = static_cast<void*>(nullptr);
  // Uninstalling needs the very interface that was installed, so it is looked up first and kept
  // for putting it back below.
  ASSERT_EQ(gBS->HandleProtocol(gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, &keyboard), EFI_SUCCESS);
  ASSERT_EQ(gBS->UninstallProtocolInterface(gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, keyboard), EFI_SUCCESS);
  // No keys are typed here, so the call has to return by itself instead of waiting for an answer.
  EXPECT_EQ(RunMessageBox(MessageBoxDescriptor(MessageBoxRow::ExitWithoutSaving), button_set::kYesNo),
            kMessageBoxFailed);
  EXPECT_EQ(Screen(), before);
  ASSERT_EQ(
      gBS->InstallProtocolInterface(&gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, keyboard),
      EFI_SUCCESS);
}

TEST_F(MessageBoxTest, TheHighNibbleOfTheStyleAlignsTheText) {
  text_.TextStringId = test_string::kThreeLines;
  struct Case {
    // The low nibble stays 3 in all three cases, so only the alignment differs between the boxes.
    UINT8 style;
    const char* alignment;
  } cases[] = {{0x03, "centre"}, {0x13, "left"}, {0x23, "right"}};
  for (const Case& c : cases) {
    delete box_;
    ResetScreenBuffer();
    Drawn(&text_, c.style);
    ASSERT_EQ(box_->Draw(), EFI_SUCCESS);
    // The frame takes one column on each side, which leaves Width - 2 columns for the text.
    const int inside = box_->Column + 1;
    const int width = box_->Width - 2;
    const auto one = Find("one");
    const auto three = Find("three three three");
    ASSERT_NE(one.first, -1) << c.alignment;
    if (c.style == 0x13) EXPECT_EQ(one.first, inside) << c.alignment;
    if (c.style == 0x23) EXPECT_EQ(one.first + 3, inside + width) << c.alignment;
    // The division rounds down, so an odd blank goes to the right: 20 inner columns would leave 8
    // blanks before "one" and 9 after it.
    if (c.style == 0x03) EXPECT_EQ(one.first, inside + (width - 3) / 2) << c.alignment;
    EXPECT_EQ(three.second, one.second + 2) << c.alignment;
  }
}

TEST_F(MessageBoxTest, AWideTextGivesTheWidestBoxAndWrapsInsideIt) {
  text_.TextStringId = test_string::kLongLine;
  Drawn(&text_, button_set::kOk);
  ASSERT_EQ(box_->Draw(), EFI_SUCCESS);
  // The text is 60 letters in one word. A width of 45 leaves 43 columns inside the frame, so 43
  // letters fill the first row and 17 go to the second.
  EXPECT_EQ(box_->Width, 45);
  const auto first = Find(std::string(43, 'w'));
  ASSERT_NE(first.second, -1);
  EXPECT_EQ(first.first, box_->Column + 1);
  EXPECT_NE(Row(first.second + 1).find(std::string(17, 'w')), std::string::npos) << "the rest on the next row";
}

TEST_F(MessageBoxTest, TheProgressBarHasSlotsThatDivideAHundredAndStopsAtAHundred) {
  text_.TextStringId = test_string::kLongLine;  // a 45-column box: 33 slots of 3 %
  struct Case {
    UINT64 progress;
    size_t cells;
    const char* percent;
  } cases[] = {{0, 0, "0%"}, {3, 1, "3%"}, {4, 2, "4%"}, {50, 17, "50%"}, {150, 43, "100%"}};
  for (const Case& c : cases) {
    delete box_;
    ResetScreenBuffer();
    Drawn(&text_, button_set::kProgress);
    box_->Progress = c.progress;
    ASSERT_EQ(box_->Draw(), EFI_SUCCESS);
    const std::string bar = BarRow();
    size_t cells = 0;
    // The search steps by bytes. A block character is three bytes in UTF-8 and no match can start
    // at its second or third, so each cell counts once.
    for (size_t at = bar.find("\u2588"); at != std::string::npos; at = bar.find("\u2588", at + 1)) ++cells;
    EXPECT_EQ(cells, c.cells) << c.progress;
    EXPECT_NE(Row(box_->Row + box_->Height - 3).find(c.percent), std::string::npos) << c.progress;
  }
  // box_ is still the box of the last case, which was given 150, so the field itself has been
  // lowered and not just the drawing.
  EXPECT_EQ(box_->Progress, 100u) << "kept at a hundred";
}

TEST_F(MessageBoxTest, ABoxTallerThanTheGridStaysInsideIt) {
  text_.TextStringId = test_string::kTallText;
  Drawn(&text_, button_set::kOk);
  ASSERT_EQ(box_->Draw(), EFI_SUCCESS);
  // The text has 41 lines for a grid of 31 rows. The sum may be 30 at most, which puts the bottom
  // border no lower than row 29.
  EXPECT_LT(box_->Row + box_->Height, 31);
  EXPECT_NE(Row(box_->Row).find("\u250C"), std::string::npos) << "the top border is on screen";
  EXPECT_NE(Row(box_->Row + box_->Height - 1).find("\u2514"), std::string::npos) << "and the bottom one";
}

TEST_F(MessageBoxTest, OwnButtonsAreCentredInEqualCells) {
  text_.TextStringId = test_string::kLongLine;
  text_.TitleStringId = kNoTitleText;
  Drawn(&text_, button_set::kOwn);
  const UINT16 ids[] = {Str::ButtonYes, Str::ButtonNo, Str::ButtonCancel};
  ASSERT_EQ(box_->SetOwnButtons(ids, 3), EFI_SUCCESS);
  box_->Width = 30;  // cells of 10 columns
  ASSERT_EQ(box_->Draw(), EFI_SUCCESS);
  const int column = box_->Column;
  // Each label has half of its cell's spare columns before it, rounded down: (10 - 3) / 2 = 3 for
  // "Yes", (10 - 2) / 2 = 4 for "No" and (10 - 6) / 2 = 2 for "Cancel".
  EXPECT_EQ(Find("Yes").first, column + 3);
  EXPECT_EQ(Find("No").first, column + 10 + 4);
  EXPECT_EQ(Find("Cancel").first, column + 20 + 2);
  EXPECT_EQ(AttributeAt(Find("Yes")), 0x0F) << "the first is chosen";
  // A title gets a blank on each side, so a title of one blank opens a gap of three in the border.
  EXPECT_NE(Row(box_->Row).find("\u2500   \u2500"), std::string::npos) << "a title of one blank";
}

TEST_F(MessageBoxTest, ATitleTooWideForItsBoxIsCutWithDots) {
  POPUP_WINDOW window;
  window.Width = 40;
  window.Height = 5;
  window.Title = DuplicateString(std::u16string(100, u't').c_str());
  ASSERT_EQ(window.Draw(), EFI_SUCCESS);
  MarkAllScreenRowsDirty();  // the window leaves that to the classes built on it
  FlushScreenBuffer();
  // Of the 40 columns, two corners and a blank on each side of the title leave 36: 33 letters and
  // three dots.
  EXPECT_NE(Row(window.Row).find(" " + std::string(33, 't') + "..."), std::string::npos) << Row(window.Row);
}

}  // namespace
