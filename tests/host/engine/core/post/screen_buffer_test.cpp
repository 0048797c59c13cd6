// The text screen: cells, escapes, wrapping and the flush that writes only what changed.

#include "engine/core/post/screen_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

class ScreenBufferTest : public FirmwareTest {
 protected:
  void SetUp() override {
    gHiiFont = nullptr;
    gTextColumns = 100;
    gTextRows = 31;
    ASSERT_EQ(gST->ConOut->SetMode(gST->ConOut, 2), EFI_SUCCESS) << "the fake's 100 x 31 mode";
    ASSERT_EQ(AllocScreenBuffers(), EFI_SUCCESS);
    gDirtyFirstRow = gDirtyLastRow = kNoDirtyRow;
  }
  void TearDown() override {
    FreeScreenBuffers();
    FreeGlyphWidthCache();
    gHiiFont = nullptr;
  }

  CHAR16 Char(UINTN column, UINTN row) const { return gScreenBuffer->Characters[row * gTextColumns + column]; }
  UINT8 Attr(UINTN column, UINTN row) const { return gScreenBuffer->Attributes[row * gTextColumns + column]; }
  std::u16string Row(UINTN row, UINTN from = 0, UINTN count = 100) const {
    return std::u16string(&gScreenBuffer->Characters[row * gTextColumns + from], count);
  }
  void FlushAll() {
    MarkAllScreenRowsDirty();
    FlushScreenBuffer();
  }
  // What the console received since the mark.
  std::string Since(size_t mark) { return firmware_.ConOut().Transcript().substr(mark); }
  size_t Mark() { return firmware_.ConOut().Transcript().size(); }

  static std::u16string Lines(const CHAR16* wrapped) {
    return wrapped == nullptr ? u"<null>" : std::u16string(wrapped);
  }
};

TEST_F(ScreenBufferTest, WritesContinueOnTheNextRowAndStopAtTheGridsEnd) {
  WriteScreenString(99, 0, u"AB", 7);
  EXPECT_EQ(Char(99, 0), u'A');
  EXPECT_EQ(Char(0, 1), u'B');

  WriteScreenString(98, 30, u"XYZW", 0x1F);
  EXPECT_EQ(Char(98, 30), u'X');
  EXPECT_EQ(Char(99, 30), u'Y');
  EXPECT_EQ(Attr(99, 30), 0x1F);
  // Nothing past the last cell: the bytes after the characters belong to no cell.
  EXPECT_EQ(Char(0, 0), u' ');

  WriteScreenString(0, 31, u"off the grid", 7);
  WriteScreenString(0, 2, u"", 7);
  EXPECT_EQ(Row(2, 0, 3), u"   ");
}

TEST_F(ScreenBufferTest, WideGlyphsTakeTwoCellsAndAreWrittenOnce) {
  FlushAll();
  WriteScreenString(0, 3, u"中文x", 7);
  EXPECT_EQ(Char(0, 3), u'中');
  EXPECT_EQ(Char(2, 3), u'文');
  EXPECT_EQ(Char(4, 3), u'x');
  EXPECT_TRUE(IsWideGlyph(u'中'));
  EXPECT_FALSE(IsWideGlyph(u'x'));
  const size_t mark = Mark();
  MarkScreenRowsDirty(3, 3);
  FlushScreenBuffer();
  EXPECT_EQ(Since(mark), "中文x");
}

TEST_F(ScreenBufferTest, ColourEscapesSetTheFollowingCells) {
  struct Case {
    std::u16string text;
    UINT8 attribute;
    UINT8 afterEscape;
  };
  const Case cases[] = {
      {u"a\x1b[1;31;44mb", 7, 0x1C},  // blue ground, red, bright
      {u"a\x1b[;33;mb", 0x1F, 0x16},  // brown, not bright, ground kept
      {u"a\x1b[mb", 0x1F, 0x1F},      // all fields empty
      {u"a\x1b[0;;mb", 0x1F, 0x17},   // intensity off only
  };
  for (const Case& c : cases) {
    ResetScreenBuffer();
    WriteScreenString(0, 0, c.text.c_str(), c.attribute);
    EXPECT_EQ(Char(0, 0), u'a');
    EXPECT_EQ(Char(1, 0), u'b') << "the escape's characters are not shown";
    EXPECT_EQ(Attr(0, 0), c.attribute);
    EXPECT_EQ(Attr(1, 0), c.afterEscape);
  }
  // Without its 'm' in reach it is text.
  UINT8 i, f, b;
  EXPECT_EQ(ParseAnsiColorEscape(u"\x1b[1;31;44;0000m", &i, &f, &b), 0u);
  EXPECT_EQ(ParseAnsiColorEscape(u"\x1b[1;3", &i, &f, &b), 0u);
  EXPECT_EQ(ParseAnsiColorEscape(u"\x1b[m", &i, &f, &b), 2u);
  EXPECT_EQ(i, kNoEscapeField);
}

TEST_F(ScreenBufferTest, AttributeZeroKeepsTheCellsAttributes) {
  FillScreenRect(0, 4, 10, 1, 0x30);
  WriteScreenString(0, 4, u"keep", 0);
  EXPECT_EQ(Row(4, 0, 4), u"keep");
  EXPECT_EQ(Attr(0, 4), 0x30);
}

TEST_F(ScreenBufferTest, StripRemovesBothEscapeFormsAndKeepsUnclosedOnes) {
  struct Case {
    const CHAR16* text;
    std::u16string stripped;
  };
  const Case cases[] = {
      {u"A\\x1b[1;33;mB", u"AB"},
      {u"\x1b[1m\\x1b[;44;mX", u"X"},
      {u"\x1b[1;33", u"\x1b[1;33"},
      {u"plain", u"plain"},
  };
  for (const Case& c : cases) {
    CHAR16* stripped = StripColorEscapes(c.text);
    EXPECT_EQ(Lines(stripped), c.stripped);
    IgnoreStatus(FreePoolAndClear(&stripped));
  }
  EXPECT_EQ(StripColorEscapes(nullptr), nullptr);
}

TEST_F(ScreenBufferTest, WrappingBreaksAtSpacesOrHard) {
  struct Case {
    const CHAR16* text;
    UINTN width;
    std::u16string wrapped;
    UINTN lines;
  };
  const Case cases[] = {
      {u"hello world", 5, u"hello\n worl\nd\n", 3},
      {u"aa bb cc", 6, u"aa bb\ncc\n", 2},
      {u"one\r\ntwo\rthree", 10, u"one\ntwo\nthree\n", 3},
      {u"中文中文", 3, u"中\n文\n中\n文\n", 4},
      // A colour carries over into the next line; its characters count in the width.
      {u"\x1b[;31;mred red", 12, u"\x1b[;31;mred\n\x1b[;31;mred\n", 2},
  };
  for (const Case& c : cases) {
    UINTN lines = 0;
    CHAR16* wrapped = WrapTextToWidth(c.text, c.width, &lines);
    EXPECT_EQ(Lines(wrapped), c.wrapped) << "width " << c.width;
    EXPECT_EQ(lines, c.lines);
    IgnoreStatus(FreePoolAndClear(&wrapped));
  }
}

TEST_F(ScreenBufferTest, DrawWrappedTextStopsAtMaxLines) {
  DrawWrappedText(2, 5, 6, 2, u"aa bb cc dd ee", 7);
  EXPECT_EQ(Row(5, 2, 6), u"aa bb ");
  EXPECT_EQ(Row(6, 2, 6), u"cc dd ");
  EXPECT_EQ(Row(7, 2, 6), u"      ");
}

TEST_F(ScreenBufferTest, AlignedStrings) {
  WriteAlignedScreenString(0, 10, 0, TextAlignment::Centre, u"abc", 7);
  WriteAlignedScreenString(0, 10, 1, TextAlignment::Right, u"abc", 7);
  WriteAlignedScreenString(4, 10, 2, TextAlignment::Left, u"abc", 7);
  EXPECT_EQ(Row(0, 0, 10), u"   abc    ");
  EXPECT_EQ(Row(1, 0, 10), u"       abc");
  EXPECT_EQ(Row(2, 0, 10), u"    abc   ");
}

TEST_F(ScreenBufferTest, FlushWritesOnlyWhatChanged) {
  WriteScreenString(0, 0, u"hello", 7);
  FlushAll();
  EXPECT_EQ(firmware_.ConOut().RowText(0), "hello");

  size_t mark = Mark();
  FlushAll();
  EXPECT_EQ(Since(mark), "") << "an unchanged shadow writes nothing";

  mark = Mark();
  PutScreenChar(u'Q', 10 * 100 + 50);
  gScreenBuffer->Attributes[10 * 100 + 50] = kBlankAttribute;
  MarkScreenRowsDirty(10, 10);
  FlushScreenBuffer();
  EXPECT_EQ(Since(mark), "Q") << "one changed character in a long run";
  EXPECT_EQ(firmware_.ConOut().At(50, 10).character, u'Q');
  EXPECT_EQ(firmware_.ConOut().At(50, 10).attribute, kBlankAttribute);

  // A changed attribute rewrites its run, and only that run.
  FillScreenRect(0, 12, 20, 1, 0x1F);
  mark = Mark();
  MarkScreenRowsDirty(12, 12);
  FlushScreenBuffer();
  EXPECT_EQ(Since(mark).size(), 20u);
  EXPECT_EQ(firmware_.ConOut().At(19, 12).attribute, 0x1F);
}

TEST_F(ScreenBufferTest, TheGridsLastCellIsNeverWritten) {
  WriteScreenString(90, 30, u"0123456789", 0x4F);
  FlushAll();
  EXPECT_EQ(firmware_.ConOut().At(98, 30).character, u'8');
  EXPECT_EQ(firmware_.ConOut().At(99, 30).character, u' ');
  EXPECT_EQ(firmware_.ConOut().At(0, 0).character, u' ') << "the console did not scroll";
}

TEST_F(ScreenBufferTest, ClearingTheConsoleLetsTheSameTextBeDrawnAgain) {
  WriteScreenString(0, 2, u"again", 7);
  FlushAll();
  ClearTextScreen();
  EXPECT_EQ(firmware_.ConOut().RowText(2), "");
  WriteScreenString(0, 2, u"again", 7);
  FlushScreenBuffer();
  EXPECT_EQ(firmware_.ConOut().RowText(2), "again");
}

TEST_F(ScreenBufferTest, SavedScreensComeBackAndOthersAreRefused) {
  WriteScreenString(0, 0, u"saved", 7);
  FlushAll();
  SCREEN_BUFFER* copy = SaveTextScreen();
  ASSERT_NE(copy, nullptr);
  ClearTextScreen();
  FlushScreenBuffer();
  EXPECT_EQ(firmware_.ConOut().RowText(0), "");
  RestoreTextScreen(copy);  // frees the copy
  EXPECT_EQ(firmware_.ConOut().RowText(0), "saved");
  EXPECT_EQ(gScreenBuffer->Tag, kLiveScreenTag);

  SCREEN_BUFFER* live = SaveTextScreen();
  ASSERT_NE(live, nullptr);
  live->Tag = kLiveScreenTag;
  live->Characters[0] = u'Z';
  RestoreTextScreen(live);
  EXPECT_EQ(Char(0, 0), u's') << "a copy without the saved tag is not restored";
  IgnoreStatus(FreePoolAndClear(&live));
}

TEST_F(ScreenBufferTest, RectanglesSpareTheLastRowAndColumn) {
  FillScreenRect(95, 28, 20, 10, 0x20);
  EXPECT_EQ(Attr(98, 29), 0x20);
  EXPECT_EQ(Attr(99, 29), kBlankAttribute);
  EXPECT_EQ(Attr(98, 30), kBlankAttribute);

  DrawBox(10, 10, 6, 3, 0x1F, BoxFrame::Single, BoxShadow::Dropped);
  EXPECT_EQ(Row(10, 10, 6), u"┌────┐");
  EXPECT_EQ(Row(11, 10, 6), u"│    │");
  EXPECT_EQ(Row(12, 10, 6), u"└────┘");
  EXPECT_EQ(Attr(11, 11), 0x1F);
  EXPECT_EQ(Attr(17, 13), 0) << "the shadow";
}

TEST_F(ScreenBufferTest, GridModeFallsBackToEightyByTwentyFour) {
  gTextColumns = 100;
  gTextRows = 31;
  EXPECT_EQ(SelectTextModeForGrid(), EFI_SUCCESS);
  EXPECT_EQ(firmware_.ConOut().Columns(), 100u);
  gTextColumns = 120;
  gTextRows = 40;
  IgnoreStatus(SelectTextModeForGrid());
  EXPECT_EQ(gTextColumns, 80u);
  EXPECT_EQ(gTextRows, 24u);
  EXPECT_EQ(firmware_.ConOut().Mode().Mode, 0);
}

TEST_F(ScreenBufferTest, CountsCharactersByDisplayWidth) {
  EXPECT_EQ(CountCharsThatFit(u"abcdef", 4), 4u);
  EXPECT_EQ(CountCharsThatFit(u"a中b", 2), 1u);
  EXPECT_EQ(CountCharsThatFit(u"a中b", 3), 2u);
}

}  // namespace
