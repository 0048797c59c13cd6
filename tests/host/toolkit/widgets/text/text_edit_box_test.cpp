#include "toolkit/widgets/text/text_edit_box.h"

#include <gtest/gtest.h>

#include <string>

#include "string_ids.h"
#include "tests/host/toolkit/widgets/text/controls_test.h"

namespace {

std::u16string Text(const CHAR16* text) {
  return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"(none)";
}

class TextEditBoxTest : public ControlsTest {
 protected:
  CTextEditBox* Make(UINT16 maximum, std::u16string_view text, UINTN valueChars) {
    parent_ = MakeParent();
    auto* box = Adopt(new CTextEditBox(parent_->GetNode()));
    box->Node()->SetWidth(kWidth);
    box->Node()->SetHeight(kHeight);
    const TEXT_LIMITS_RECORD record = {DataKind::TextLimits, 0, maximum};
    auto* buffer = PoolAllocZeroArray<CHAR16>(valueChars);
    for (size_t i = 0; i < text.size() && i + 1 < valueChars; ++i) buffer[i] = text[i];
    Bind(box, DataKind::TextLimits, PoolRecord(record), VALUE_TYPE::String, buffer, valueChars * sizeof(CHAR16));
    Focus(box);
    return box;
  }
  EventRecorder* parent_ = nullptr;
};

TEST_F(TextEditBoxTest, EnterBreaksTheLineAndATenthLineIsRefusedWithAWarning) {
  CTextEditBox* box = Make(64, u"1\n2\n3\n4\n5\n6\n7\n8\n9", 65);
  // The caret starts at 0; End is swallowed, so walk to the end.
  for (int i = 0; i < 17; ++i) Press(0, scan_code::kRight);
  EXPECT_EQ(box->Caret(), 17);
  Press(u'\r');
  EXPECT_EQ(box->Length(), 17);
  EXPECT_EQ(Text(box->EditText()), u"1\n2\n3\n4\n5\n6\n7\n8\n9");
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].title, Str::TextLineLimitTitle);
  EXPECT_EQ(host_.messages[0].text, Str::TextLineLimit);
  // Within the limit a line feed goes in where the caret is.
  Press(0, scan_code::kLeft);
  Press(u'x');
  EXPECT_EQ(Text(box->EditText()), u"1\n2\n3\n4\n5\n6\n7\n8\nx9");
}

TEST_F(TextEditBoxTest, CaretMovesByLinesAndBackspaceDeletesBeforeIt) {
  CTextEditBox* box = Make(32, u"abc\nde\nfgh", 33);
  Press(0, scan_code::kDown);
  EXPECT_EQ(box->Caret(), 4);  // the start of "de"
  Press(0, scan_code::kRight);
  Press(0, scan_code::kDown);
  EXPECT_GE(box->Caret(), 7);  // within "fgh"
  EXPECT_LE(box->Caret(), 9);
  Press(0, scan_code::kDown);  // on the last line Down stays
  const UINT16 last = box->Caret();
  EXPECT_GE(last, 7);
  Press(0, scan_code::kUp);
  Press(0, scan_code::kUp);
  const UINT16 top = box->Caret();
  ASSERT_GE(top, 1);
  EXPECT_LE(top, 3);  // within "abc"
  Press(u'\b');
  std::u16string expected = u"abc\nde\nfgh";
  expected.erase(top - 1, 1);
  EXPECT_EQ(Text(box->EditText()), expected);
  EXPECT_EQ(box->Caret(), top - 1);
}

// From the end of a line the caret keeps its x: it lands inside a longer neighbour, not at
// that line's end. The lines share their first letters, so the x falls on a letter boundary.
TEST_F(TextEditBoxTest, UpAndDownFromALinesEndKeepTheCaretsX) {
  CTextEditBox* box = Make(32, u"abcdefghij\nabc", 33);
  for (int i = 0; i < 14; ++i) Press(0, scan_code::kRight);
  ASSERT_EQ(box->Caret(), 14);
  Press(0, scan_code::kUp);
  EXPECT_EQ(box->Caret(), 3) << "under the end of \"abc\"";

  CTextEditBox* below = Make(32, u"abc\nabcdefghij", 33);
  for (int i = 0; i < 3; ++i) Press(0, scan_code::kRight);
  Press(0, scan_code::kDown);
  EXPECT_EQ(below->Caret(), 7) << "three letters into the longer line";
}

TEST_F(TextEditBoxTest, BlurWritesTheTextWithinThePagesBufferAndAnEmptyBoxKeepsTheValue) {
  CTextEditBox* box = Make(16, u"abc", 4);
  for (int i = 0; i < 3; ++i) Press(0, scan_code::kRight);
  Type(u"defg");
  EXPECT_EQ(Text(box->EditText()), u"abcdefg");
  box->OnBlur();
  // Four characters of room: three and the terminator.
  EXPECT_EQ(Text(static_cast<const CHAR16*>(box->value)), u"abc");

  CTextEditBox* emptied = Make(16, u"xy", 17);
  for (int i = 0; i < 2; ++i) Press(0, scan_code::kRight);
  Press(u'\b');
  Press(u'\b');
  EXPECT_EQ(emptied->Length(), 0);
  emptied->OnBlur();
  EXPECT_EQ(Text(static_cast<const CHAR16*>(emptied->value)), u"xy");
}

TEST_F(TextEditBoxTest, ABoxWithoutRoomTakesNoCharacterButHandlesItsKeys) {
  CTextEditBox* box = Make(0, u"", 4);
  for (UINT32 action : {ActionLeft, ActionRight, ActionBackspace, ActionLetter}) EXPECT_TRUE(box->OnKey(action));
  EXPECT_EQ(box->Length(), 0);
  EXPECT_FALSE(box->OnKey(ActionNextField));
}

}  // namespace
