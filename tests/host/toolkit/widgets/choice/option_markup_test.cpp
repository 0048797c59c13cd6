/*
 * Passes literal option texts to the markup parsers and checks what they read: whether an option
 * is hidden, how long its shown text is and which colours it gets. The parsers only report what
 * the markup says; CopyMarkupText then makes a separate copy of the visible part, which the caller
 * has to free.
 */
#include "toolkit/widgets/choice/option_markup.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/util/memory.h"
#include "tests/fake/firmware_test.h"

namespace {

using OptionMarkupTest = FirmwareTest;

// The count is made up of "[:N", nine more characters and the closing bracket. Text after the
// bracket does no harm, but twelve characters, a missing bracket or another opening character make
// it an ordinary option, as do empty and null texts.
TEST_F(OptionMarkupTest, HiddenMarkerNeedsThirteenCharactersClosedByABracket) {
  struct Row {
    const char16_t* text;
    bool hidden;
  } rows[] = {
      {u"[:N000000000]", true},  {u"[:N000000000]tail", true}, {u"[:N00000000]", false},
      {u"[:N0000000000", false}, {u"(:N000000000]", false},    {u"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsHiddenOptionMarker(reinterpret_cast<const CHAR16*>(row.text)), row.hidden)
        << std::u16string(row.text).size();
  }
  EXPECT_FALSE(IsHiddenOptionMarker(nullptr));
}

TEST_F(OptionMarkupTest, ColourMarkupGivesLengthAndBothColours) {
  const auto* text = reinterpret_cast<const CHAR16*>(u"[:C.05.FF00FF00.FF000000.Green light");
  const COLOUR_MARKUP markup = ParseColourMarkup(text);
  EXPECT_EQ(markup.length, 5u);
  EXPECT_EQ(markup.textColour, 0xFF00FF00u);
  EXPECT_EQ(markup.backgroundColour, 0xFF000000u);
  // The visible text begins after the fixed part, "[:C." and "05." and the two colours with their
  // dots: 4 + 3 + 9 + 9 = 25 characters.
  CHAR16* shown = CopyMarkupText(text, kColourMarkupTextStart, markup.length);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(shown)), u"Green");
  ASSERT_EQ(FreePoolAndClear(&shown), EFI_SUCCESS);

  // Shorter than the markup's fixed part: shown unchanged, no colours.
  EXPECT_EQ(ParseColourMarkup(reinterpret_cast<const CHAR16*>(u"[:C.05.FF00FF00")).length, 0u);
}

TEST_F(OptionMarkupTest, MarkupTextShorterThanItsLengthStopsAtItsEnd) {
  const auto* text = reinterpret_cast<const CHAR16*>(u"[:C.FF.FFFFFFFF.FF000000.ab");
  // The length is hexadecimal and is returned as written, 255 here, although only two characters
  // follow. It must not be taken for the real text length; the copy is what stops at the
  // terminator.
  EXPECT_EQ(ParseColourMarkup(text).length, 0xFFu);
  CHAR16* shown = CopyMarkupText(text, kColourMarkupTextStart, 0xFF);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(shown)), u"ab");
  ASSERT_EQ(FreePoolAndClear(&shown), EFI_SUCCESS);
}

TEST_F(OptionMarkupTest, StatusMarkerReadsModeLengthAndColour) {
  const STATUS_MARKER fail = ReadStatusMarker(reinterpret_cast<const CHAR16*>(u"[:S0040R....]Fail"));
  EXPECT_TRUE(fail.isMarker);
  EXPECT_TRUE(fail.statusMode);
  // The 4 is the length of "Fail", the text behind the bracket. S selects the status mode and R
  // the warning colour.
  EXPECT_EQ(fail.length, 4u);
  EXPECT_EQ(fail.colour, kStatusWarningColour);

  // With N in place of S this is still a marker, but not one for the status mode, so a caller has
  // to test both flags.
  const STATUS_MARKER normal = ReadStatusMarker(reinterpret_cast<const CHAR16*>(u"[:N0000B....]"));
  EXPECT_TRUE(normal.isMarker);
  EXPECT_FALSE(normal.statusMode);
  EXPECT_EQ(normal.colour, kStatusPlainColour);

  EXPECT_FALSE(ReadStatusMarker(reinterpret_cast<const CHAR16*>(u"Enabled")).isMarker);
  // A digit that is no upper-case hexadecimal digit counts 0.
  EXPECT_EQ(ReadStatusMarker(reinterpret_cast<const CHAR16*>(u"[:Sx0z0R....]")).length, 0u);
}

}  // namespace
