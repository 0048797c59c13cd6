// The text block: its scrolling in the help area, its refresh countdown and its conditions.

#include "engine/forms/textui/text_block.h"

#include "engine/forms/expr/conditions.h"

#include "tests/host/engine/forms/textui/text_ui_fixture.h"

namespace {

// Drives a TEXT_BLOCK made from a small SUBTITLE statement. Make binds the text and the flags,
// which also carry the refresh interval and the access condition; the test then sets the size and
// draws, and Lines reads the block's rows back from the console as one digit each. Make overwrites
// block_, so a second block in one test needs the first deleted before it.
class TextBlockTest : public TextUiTest {
 protected:
  TEXT_BLOCK* Make(EFI_STRING_ID text, UINT32 flags = 0) {
    statement_[0] = 0x02;  // SUBTITLE
    statement_[1] = sizeof(statement_);
    statement_[2] = static_cast<UINT8>(text);
    statement_[3] = static_cast<UINT8>(text >> 8);
    CONTROL_RECORD record = {};
    record.Handle = kEngineStrings;
    record.Flags = CONTROL_FLAG_VALID | flags;
    record.Opcode = reinterpret_cast<UINTN>(statement_);
    block_ = CreateObject<TEXT_BLOCK>();
    EXPECT_EQ(block_->Initialize(record), EFI_SUCCESS);
    return block_;
  }
  void TearDown() override {
    delete block_;
    TextUiTest::TearDown();
  }
  // Which of the lines "L0".."L7" stand in the block's rows, in order.
  std::string Lines() {
    FlushScreenBuffer();
    std::string shown;
    for (UINTN r = block_->Row; r < static_cast<UINTN>(block_->Row) + block_->Height; ++r) {
      const std::string row = Row(r);
      const size_t at = row.find('L');
      // Only the digit after the "L" is kept; a row without a line gives a dash, so the result has
      // one character for each row of the block.
      shown += at == std::string::npos ? "-" : row.substr(at + 1, 1);
    }
    return shown;
  }
  void Key(CHAR16 character) {
    ACTION_EVENT* action = ACTION_EVENT::Create();
    action->Kind = ActionKind::Key;
    action->Payload.Key.UnicodeChar = character;
    // The block scrolls on its keys and still answers unsupported, so success cannot be used to
    // tell that it moved.
    EXPECT_EQ(block_->HandleAction(*action), EFI_UNSUPPORTED) << "keys are left to the page";
    delete action;
  }

  UINT8 statement_[7] = {};
  TEXT_BLOCK* block_ = nullptr;
};

TEST_F(TextBlockTest, AHelpAreaBlockScrollsWithinItsLines) {
  Make(test_string::kEightLines);
  block_->AreaKind = kHelpAreaKind;
  ASSERT_EQ(block_->SetDimensions(20, 5), EFI_SUCCESS);
  IgnoreStatus(block_->SetPosition(10, 4));
  block_->ScrollOffset = 10;
  ASSERT_EQ(block_->Draw(), EFI_SUCCESS);
  EXPECT_EQ(block_->ScrollOffset, 3);
  EXPECT_EQ(Lines(), "34567");
  Key(u'k');
  EXPECT_EQ(Lines(), "23456");
  Key(u'm');
  Key(u'm');
  EXPECT_EQ(Lines(), "34567") << "never past the last line";
}

TEST_F(TextBlockTest, OutsideTheHelpAreaTheFirstLinesShow) {
  Make(test_string::kEightLines);
  ASSERT_EQ(block_->SetDimensions(20, 5), EFI_SUCCESS);
  // Without the help area's kind this offset has no effect on what is drawn.
  block_->ScrollOffset = 2;
  ASSERT_EQ(block_->Draw(), EFI_SUCCESS);
  EXPECT_EQ(Lines(), "01234");
  UINT16 lines = 0;
  ASSERT_EQ(block_->GetControlHeight(0, &lines), EFI_SUCCESS);
  // The height is that of the whole text, 8 lines, and not the 5 rows the block was given.
  EXPECT_EQ(lines, 8);
}

TEST_F(TextBlockTest, ARefreshIntervalOfFourAnswersEveryFourthTick) {
  // The refresh interval is counted in ticks and sits in the flags from bit 8 up.
  Make(test_string::kEightLines, 4 << 8);
  ACTION_EVENT* tick = ACTION_EVENT::Create();
  tick->Kind = ActionKind::Tick;
  std::string answers;
  // The countdown starts again after each refresh, so ticks 4 and 8 answer with success and the
  // others do not.
  for (int i = 0; i < 8; ++i) answers += block_->HandleAction(*tick) == EFI_SUCCESS ? 'R' : '.';
  EXPECT_EQ(answers, "...R...R");
  delete tick;
}

TEST_F(TextBlockTest, TheUsersAccessHidesOrGreysABlock) {
  // The access level is a global that the fixture does not reset, so the test saves it and puts it
  // back at the end.
  const UINT8 savedLevel = gAccessLevel;
  gAccessLevel = kUserAccessLevel;
  // The access condition is stored one bit up in the control flags, hence the shift.
  Make(test_string::kEightLines, kAccessHiddenForUser << 1);
  ASSERT_EQ(block_->SetDimensions(20, 5), EFI_SUCCESS);
  EXPECT_EQ(block_->Draw(), EFI_UNSUPPORTED);
  // A hidden block draws nothing, which leaves all five of its rows empty.
  EXPECT_EQ(Lines(), "-----");

  delete block_;
  Make(test_string::kEightLines, kAccessGreyedForUser << 1);
  ASSERT_EQ(block_->SetDimensions(20, 5), EFI_SUCCESS);
  ASSERT_EQ(block_->Draw(), EFI_SUCCESS);
  EXPECT_EQ(Lines(), "01234");
  EXPECT_EQ(AttributeAt(Find("L0")), 0x78) << "dark grey on the scheme's light grey";
  gAccessLevel = savedLevel;
}

TEST_F(TextBlockTest, AnUnknownJustificationIsRefusedAndTheOldOneKept) {
  Make(test_string::kEightLines);
  // 2 stands for Right; the refused 3 has to leave that value in place.
  ASSERT_EQ(block_->SetJustification(2), EFI_SUCCESS);
  EXPECT_EQ(block_->SetJustification(3), EFI_INVALID_PARAMETER);
  EXPECT_EQ(block_->Justification, TextAlignment::Right);
}

}  // namespace
