/*
 * Checks how text is measured, broken into lines, coloured and painted, first on a bare
 * CTextLayout and then through labels in a node tree. Most layout tests go through Draw, which
 * lays the text out and paints it on a scratch bitmap; the test then reads the layout's line
 * records or searches the bitmap for a colour. Label tests hand their faces to SetLabelFonts
 * first, and the base fixture clears them on teardown. Many expected numbers rest on a line step
 * of 22, which is the text size of 18 plus a spacing of 4.
 */
#include "toolkit/text/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/toolkit/toolkit_test.h"
#include "toolkit/text/text_label.h"

namespace {

class TextTest : public ToolkitTest {
 protected:
  TEXT_PAINT Paint(int size = 18) {
    TEXT_PAINT paint;
    paint.typeface = Font();
    paint.size = size;
    paint.color = 0xFFFFFFFF;
    return paint;
  }
  // Lays the text out in a box and draws it on a scratch picture; answers the layout's lines.
  void Draw(CTextLayout& layout, const std::u16string& text, float width, UINT8 wrap, float height = 400) {
    layout.wrapMode = wrap;
    layout.lineSpacing = 4;
    // paint_ must be filled in before Draw is called, since both the stored text and the drawing
    // below use it.
    layout.SetText(text.c_str(), text.size(), &paint_);
    // A box is left, top, right and bottom; width and height can stand in for the last two only
    // because it starts at 0, 0.
    layout.box = {0, 0, width, height};
    // Each call replaces the bitmap, so PictureHas sees the last text drawn and nothing earlier.
    picture_ = gfx::Bitmap::Create(400, 400);
    gfx::Canvas canvas(*picture_);
    // What is drawn is the layout's own display text, from which colour escapes have been taken
    // out, so its length can be less than that of the text passed in.
    layout.LayoutAndDraw(&canvas, const_cast<CHAR16*>(layout.DisplayText()), layout.DisplayLength(), paint_);
  }
  bool PictureHas(UINT32 argb) {
    // Bitmaps hold premultiplied pixels, so the colour is converted before the search. The match
    // is exact: a glyph's blended edge does not count, only a pixel in the full colour.
    const UINT32 want = gfx::Premultiply(argb);
    for (int y = 0; y < picture_->Height(); ++y) {
      for (int x = 0; x < picture_->Width(); ++x) {
        if (picture_->Row(y)[x] == want) return true;
      }
    }
    return false;
  }

  TEXT_PAINT paint_;
  std::unique_ptr<gfx::Bitmap> picture_;
};

TEST_F(TextTest, LineFeedsEndLinesAndARecordFollowsAFinalOne) {
  paint_ = Paint();
  CTextLayout layout;
  Draw(layout, u"ab\ncd", 300, wrap_mode::kWords);
  EXPECT_EQ(layout.lastLine, 1);
  // lastLine is an index, so 1 means two lines. In "ab\ncd" the line feed is at 2: the first line
  // ends on it, and the second runs from 3 to 5. With a line feed added at 5, a third and empty
  // line starts at 6.
  EXPECT_EQ(layout.lineEnd[0], 2u);
  EXPECT_EQ(layout.lineStart[1], 3u);
  EXPECT_EQ(layout.lineEnd[1], 5u);
  Draw(layout, u"ab\ncd\n", 300, wrap_mode::kWords);
  EXPECT_EQ(layout.lastLine, 2);
  EXPECT_EQ(layout.lineStart[2], 6u);
  EXPECT_EQ(layout.lineBaseline[2], layout.lineBaseline[1] + 22);
}

TEST_F(TextTest, WrappingFitsTheBoxInEveryScript) {
  paint_ = Paint();
  const std::u16string texts[] = {
      u"Boot priority order and the devices behind it",
      u"\x041F\x043E\x0440\x044F\x0434\x043E\x043A \x0437\x0430\x0433\x0440\x0443\x0437\x043A\x0438 \x0438 "
      u"\x0443\x0441\x0442\x0440\x043E\x0439\x0441\x0442\x0432\x0430",
      u"\x542F\x52A8\x987A\x5E8F\x548C\x8BBE\x5907\x542F\x52A8\x987A\x5E8F\x548C\x8BBE\x5907\x542F\x52A8\x987A\x5E8F",
  };
  for (const auto& text : texts) {
    CTextLayout layout;
    Draw(layout, text, 120, wrap_mode::kWords);
    // Without at least one break the checks below would prove nothing about wrapping.
    ASSERT_GE(layout.lastLine, 1);
    const CHAR16* display = layout.DisplayText();
    UINT64 covered = 0;
    for (int line = 0; line <= layout.lastLine; ++line) {
      EXPECT_EQ(layout.lineStart[line], covered) << "lines follow each other";
      // Each line's visible part fits the box.
      EXPECT_LE(layout.MeasureText(display + layout.lineStart[line], display + layout.lineEnd[line], paint_), 120);
      // lineEnd leaves out the spaces at a break, so they are stepped over before the next line's
      // start is compared. The third text has no spaces, and there each line has to start right
      // where the one before it ended.
      covered = layout.lineEnd[line];
      while (covered < layout.DisplayLength() && display[covered] == u' ') ++covered;
    }
    EXPECT_EQ(covered, layout.DisplayLength());
  }
}

TEST_F(TextTest, LongWordsBreakBeforeTheCharacterThatOverflows) {
  paint_ = Paint();
  CTextLayout layout;
  layout.SetText(u"WWWWWWWWWW", 10, &paint_);
  const INT32 one = layout.MeasureText(layout.DisplayText(), layout.DisplayText() + 1, paint_);
  const CHAR16* text = layout.DisplayText();
  // Ten equal letters with no space offer no word break, so the cut falls inside the word. A width
  // of exactly three letters still takes the third.
  EXPECT_EQ(layout.BreakLine(text, text + 10, paint_, static_cast<float>(3 * one)), 3u);
  EXPECT_EQ(layout.BreakLine(text, text + 10, paint_, 1.0f), 1u);  // never less than one
  // Spaces at a break belong to the line that ends there; its visible end leaves them out.
  const std::u16string head = u"one t";
  // The box is just wide enough for "one t". The second word does not fit whole, so the break goes
  // back to the space at 3 and the next line starts at 4.
  const float width = static_cast<float>(layout.MeasureText(head.data(), head.data() + head.size(), paint_));
  Draw(layout, u"one two", width, wrap_mode::kWords);
  EXPECT_EQ(layout.lineEnd[0], 3u);
  EXPECT_EQ(layout.lineStart[1], 4u);
}

TEST_F(TextTest, ColourEscapesInBothFormsChangeTheDrawingColour) {
  paint_ = Paint(28);
  // The first two cases spell the escape out as a backslash and the characters x1b; the others
  // hold the real escape character. A leading 0 or an empty sequence leaves the paint's white, and
  // the code 99 after a 1 draws black.
  struct Case {
    std::u16string text;
    UINT32 drawn;
  } cases[] = {
      {u"\\x1b[1;33;mI", 0xFFFFF100}, {u"\\x1b[;44;mI", 0xFFFFFF10}, {u"\x1b[1;32;40mI", 0xFF178918},
      {u"\x1b[0;32mI", 0xFFFFFFFF},   {u"\x1b[mI", 0xFFFFFFFF},      {u"\x1b[1;99;mI", 0xFF000000},
  };
  for (const Case& c : cases) {
    CTextLayout layout;
    Draw(layout, c.text, 300, wrap_mode::kWords);
    EXPECT_EQ(layout.DisplayLength(), 1u) << "the escape is not shown";
    EXPECT_TRUE(PictureHas(c.drawn)) << std::hex << c.drawn;
  }
}

TEST_F(TextTest, TheCaretAfterALineFeedStartsTheNextLine) {
  paint_ = Paint();
  CTextLayout layout;
  layout.caretVisible = 1;
  // Index 3 is the position just after the line feed at 2. It belongs to the start of the second
  // line, not to the end of the first, and must be set before Draw paints.
  layout.caretIndex = 3;
  Draw(layout, u"ab\ncd", 300, wrap_mode::kWords);
  // The caret is a 16-pixel line at x 0 whose foot is on the second baseline.
  const int baseline = static_cast<int>(layout.lineBaseline[1]);
  // Eight pixels above the baseline is the middle of the caret, well away from both of its ends.
  EXPECT_EQ(picture_->Row(baseline - 8)[0], 0xFFFFFFFFu);
}

TEST_F(TextTest, EmptyTextsAndEmptyBoxes) {
  paint_ = Paint();
  CTextLayout layout;
  layout.lineSpacing = 4;
  layout.SetText(u"", 0, &paint_);
  layout.box = {0, 0, 100, 100};
  EXPECT_EQ(layout.CountLines(), 1u);
  // An empty text still counts as one line and is 18 + 4 = 22 high. A box without width has no
  // lines at all, and drawing into it leaves no white pixel.
  EXPECT_FLOAT_EQ(layout.GetHeight(), 22);
  layout.box = {0, 0, 0, 100};
  EXPECT_EQ(layout.CountLines(), 0u);
  Draw(layout, u"text", 0, wrap_mode::kWords);
  EXPECT_FALSE(PictureHas(0xFFFFFFFF));
}

TEST_F(TextTest, LinesThatFitTheBoxAreAllDrawn) {
  paint_ = Paint();
  CTextLayout layout;
  // Two lines of 22 in a box 44 high that starts well below the canvas's top.
  layout.wrapMode = wrap_mode::kWords;
  layout.lineSpacing = 4;
  const std::u16string text = u"one\ntwo";
  layout.SetText(text.c_str(), text.size(), &paint_);
  // 244 - 200 = 44 holds exactly two lines of 22. Lines have to be fitted against the box's own
  // top: measured from the canvas's top, they would lie far beyond a height of 44.
  layout.box = {0, 200, 300, 244};
  picture_ = gfx::Bitmap::Create(400, 400);
  gfx::Canvas canvas(*picture_);
  layout.LayoutAndDraw(&canvas, const_cast<CHAR16*>(layout.DisplayText()), layout.DisplayLength(), paint_);
  EXPECT_EQ(layout.lastLine, 1);
}

TEST_F(TextTest, AFinalHighSurrogateIsReadAlone) {
  paint_ = Paint();
  CTextLayout layout;
  // Exactly as long as the run: a read past it would be caught.
  const std::vector<CHAR16> run = {u'a', 0xD83D};
  EXPECT_GT(layout.MeasureText(run.data(), run.data() + run.size(), paint_), 0);
  // The limit is wide enough for everything, so the answer of 2 shows that the lone surrogate
  // counts as one unit and is not skipped.
  EXPECT_EQ(layout.MeasureFitChars(run.data(), run.data() + run.size(), paint_, 1000), 2u);
  EXPECT_EQ(layout.BreakLine(run.data(), run.data() + run.size(), paint_, 1000), 2u);
}

TEST_F(TextTest, LabelsSizeThemselvesToTheirText) {
  const LABEL_FONT fonts[] = {{{}, Font()}};
  SetLabelFonts(fonts);
  auto* label = new CTextLabel(root_);
  label->GetNode()->SetWidth(300);
  label->GetNode()->SetAutoHeight(true);
  label->SetText(u"One line");
  EXPECT_EQ(label->GetNode()->GetHeight(), 26);
  label->GetNode()->SetDrawShadow(true);
  label->SetText(u"One line again");
  // Both texts take one line, so the growth from 26 to 34 is the 8 that the shadow adds.
  EXPECT_EQ(label->GetNode()->GetHeight(), 34);
  // Setting an empty text over an empty text asks for nothing.
  auto* empty = new CTextLabel(root_);
  empty->SetText(u"");
  // Runs the phases first to empty the dirty list; a rectangle counted below could then come only
  // from the second SetText.
  RunPhases();
  empty->SetText(u"");
  EXPECT_EQ(compositor_->RectangleCount(), 0);
  // The label owns its copy.
  std::u16string text = u"copied";
  empty->SetText(text.c_str());
  text[0] = u'X';
  EXPECT_EQ(std::u16string(empty->Text()), u"copied");
  // The tooltip is always six pixels larger than its label.
  auto* panel = new CLabelPanel(root_);
  panel->SetText(u"A tooltip");
  EXPECT_EQ(panel->GetNode()->GetWidth(), panel->Label()->GetNode()->GetWidth() + 6);
  EXPECT_EQ(panel->GetNode()->GetHeight(), panel->Label()->GetNode()->GetHeight() + 6);
  label->Release();
  empty->Release();
  panel->Release();
}

// A label set in a face that lacks a character of its text (the figures face and a translated
// "N/A") measures and draws the whole text in the first face; a text the face has keeps it.
TEST_F(TextTest, ATextItsFaceCannotDrawWholeTakesTheFirstFace) {
  // Declared before the face made from it, so the bytes are destroyed after the face.
  const std::vector<std::uint8_t> bytes = ReadFileBytes(TOOLKIT_LATIN_FONT);
  const auto latin = gfx::Typeface::FromMemory(bytes);
  ASSERT_NE(latin, nullptr);
  constexpr EFI_GUID kLatin = {0x1A7E0001, 0, 0, {}};
  const LABEL_FONT fonts[] = {{{}, Font()}, {kLatin, latin.get()}};
  SetLabelFonts(fonts);
  // Measures on a fresh layout with a given face at size 18, the reference that the label's own
  // widths are compared with below.
  const auto widthIn = [](gfx::Typeface* face, const std::u16string& text) {
    CTextLayout layout;
    return layout.MeasureText(text.data(), text.data() + text.size(), TEXT_PAINT{face, 18});
  };
  const std::u16string figures = u"1574 RPM";
  const std::u16string translated = u"\u98CE\u6247 N/A";
  ASSERT_NE(widthIn(latin.get(), figures), widthIn(Font(), figures)) << "the two faces must differ to tell";
  auto* label = new CTextLabel(root_);
  label->fontGuid = &kLatin;
  EXPECT_EQ(LabelTypeface(&kLatin, figures.c_str(), figures.size()), latin.get());
  EXPECT_EQ(LabelTypeface(&kLatin, translated.c_str(), translated.size()), Font());
  EXPECT_EQ(label->LineWidth(figures.c_str()), widthIn(latin.get(), figures));
  // The Latin letters of this text are measured in the first face as well: the choice is made for
  // the text as a whole, not for each character.
  EXPECT_EQ(label->LineWidth(translated.c_str()), widthIn(Font(), translated));
  label->Release();
}

TEST_F(TextTest, ACentredLabelIsCentredInItsNode) {
  const LABEL_FONT fonts[] = {{{}, Font()}};
  SetLabelFonts(fonts);
  auto* label = new CTextLabel(root_);
  label->GetNode()->SetWidth(200);
  label->GetNode()->SetHeight(60);
  label->GetNode()->SetForegroundColor(0xFFFFFFFF);
  label->horizontalMode = 1;
  label->verticalMode = 1;
  label->SetText(u"Centre");
  RunPhases();
  const gfx::Rect box = label->TextBox();
  const std::u16string text = u"Centre";
  const INT32 width = label->Layout().MeasureText(text.data(), text.data() + text.size(), TEXT_PAINT{Font(), 18});
  // Half of what is left over goes on each side: (200 - width) / 2 across, and (60 - 22) / 2 = 19
  // above the single line.
  EXPECT_FLOAT_EQ(box.left, 100 - width * 0.5f);
  EXPECT_FLOAT_EQ(box.top, (60 - 22) * 0.5f);
  label->Release();
}

}  // namespace
