// String package parsing: the fake database numbers strings exactly as firmware does, or
// every string-id test of the product would be off by the same mistake.

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "tests/fake/string_package.h"

namespace {

// A package with the given blocks after a header for "en-US".
std::vector<UINT8> Package(const std::vector<UINT8>& blocks) {
  // The real writer produces the header and language, so only the blocks are made by hand.
  StringPackage empty;
  empty.language = "en-US";
  std::vector<UINT8> bytes = WriteStringPackage(empty);
  // Dropping it lets each case bring its own end block, or leave it out to test that.
  bytes.pop_back();  // the end block
  bytes.insert(bytes.end(), blocks.begin(), blocks.end());
  // The length changed, so the first word is rebuilt: the low 24 bits hold the length of the whole
  // package and the top 8 its type.
  const UINT32 header = static_cast<UINT32>(bytes.size()) | (UINT32{EFI_HII_PACKAGE_STRINGS} << 24);
  memcpy(bytes.data(), &header, sizeof(header));
  return bytes;
}

// UCS-2 bytes of an ASCII text with its terminator.
std::vector<UINT8> Text(const char* text) {
  std::vector<UINT8> bytes;
  // The loop has no condition because the terminator must be written before it stops: "A" gives
  // 0x41, 0, 0, 0.
  for (const char* c = text;; ++c) {
    bytes.push_back(static_cast<UINT8>(*c));
    bytes.push_back(0);
    if (*c == 0) return bytes;
  }
}

std::vector<UINT8> Join(std::initializer_list<std::vector<UINT8>> parts) {
  std::vector<UINT8> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// For a case that is not valid, strings and lastId are ignored. Otherwise lastId is the highest id
// used up, which can lie above the last string when a skip follows it.
struct Case {
  const char* name;
  std::vector<UINT8> blocks;
  bool valid;
  std::map<EFI_STRING_ID, std::u16string> strings;
  EFI_STRING_ID lastId;
};

// GoogleTest finds this by argument type and prints the name of a failing case instead of its raw
// contents.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ParseCase : public ::testing::TestWithParam<Case> {};

TEST_P(ParseCase, NumbersStrings) {
  const Case& c = GetParam();
  const auto parsed = ParseStringPackage(Package(c.blocks));
  // A refused package yields no result at all, not the strings read up to the fault.
  if (!c.valid) {
    EXPECT_FALSE(parsed);
    return;
  }
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->language, "en-US");
  EXPECT_EQ(parsed->strings, c.strings);
  EXPECT_EQ(parsed->lastId, c.lastId);
  // What the database exports parses back to the same numbering.
  const auto again = ParseStringPackage(WriteStringPackage(*parsed));
  // Ids with gaps and reserved ids at the end must survive the writer, so lastId is compared again
  // along with the strings.
  ASSERT_TRUE(again);
  EXPECT_EQ(again->strings, c.strings);
  EXPECT_EQ(again->lastId, c.lastId);
}

// Numbering starts at 1 and each string takes the next id. In the skip case 3 ids are passed over,
// so "Four" is 4; the next would be 5, and skipping 0x0100, stored low byte first, gives 261. In
// the trailing case the final 0 is the end block: x is 1, the skip uses up 2 and 3, so lastId is
// 3. The extended font block gives length 6, which includes its own 4 header bytes. The last case
// runs past 65535, the largest 16-bit id.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ParseCase,
    ::testing::Values(
        Case{"Empty", {EFI_HII_SIBT_END}, true, {}, 0},
        Case{
            "OneString", Join({{EFI_HII_SIBT_STRING_UCS2}, Text("Exit"), {EFI_HII_SIBT_END}}), true, {{1, u"Exit"}}, 1},
        Case{"Strings",
             Join({{EFI_HII_SIBT_STRINGS_UCS2, 2, 0}, Text("A"), Text("B"), {EFI_HII_SIBT_END}}),
             true,
             {{1, u"A"}, {2, u"B"}},
             2},
        Case{"SkipsMoveTheNumbering",
             Join({{EFI_HII_SIBT_SKIP1, 3},
                   {EFI_HII_SIBT_STRING_UCS2},
                   Text("Four"),
                   {EFI_HII_SIBT_SKIP2, 0x00, 0x01},
                   {EFI_HII_SIBT_STRING_UCS2},
                   Text("Last"),
                   {EFI_HII_SIBT_END}}),
             true,
             {{4, u"Four"}, {261, u"Last"}},
             261},
        Case{"TrailingSkipReservesIds",
             Join({{EFI_HII_SIBT_STRING_UCS2}, Text("x"), {EFI_HII_SIBT_SKIP1, 2, 0}}),
             true,
             {{1, u"x"}},
             3},
        Case{"FontBlocksAndExtendedBlocks",
             Join({{EFI_HII_SIBT_STRING_UCS2_FONT, 7},
                   Text("F"),
                   {EFI_HII_SIBT_EXT2, EFI_HII_SIBT_FONT, 6, 0, 0xAA, 0xBB},
                   {EFI_HII_SIBT_STRINGS_UCS2_FONT, 1, 1, 0},
                   Text("G"),
                   {EFI_HII_SIBT_END}}),
             true,
             {{1, u"F"}, {2, u"G"}},
             2},
        Case{"Duplicate",
             Join({{EFI_HII_SIBT_STRING_UCS2}, Text("D"), {EFI_HII_SIBT_DUPLICATE, 1, 0, EFI_HII_SIBT_END}}),
             true,
             {{1, u"D"}, {2, u"D"}},
             2},
        Case{"UnterminatedString", Join({{EFI_HII_SIBT_STRING_UCS2, 'a', 0}}), false, {}, 0},
        Case{"NoEndBlock", Join({{EFI_HII_SIBT_STRING_UCS2}, Text("a")}), false, {}, 0},
        Case{"ScsuIsNotNumbered", Join({{EFI_HII_SIBT_STRING_SCSU, 'a', 0, EFI_HII_SIBT_END}}), false, {}, 0},
        Case{"ExtendedLengthShorterThanItsHeader", {EFI_HII_SIBT_EXT1, 0x99, 2, EFI_HII_SIBT_END}, false, {}, 0},
        Case{"SkipPastTheLastId",
             {EFI_HII_SIBT_SKIP2, 0xFF, 0xFF, EFI_HII_SIBT_SKIP1, 2, EFI_HII_SIBT_END},
             false,
             {},
             0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringPackageHeader, LengthsThatDisagreeAreRejected) {
  auto bytes = Package({EFI_HII_SIBT_END});
  // The untouched package has to parse, or the refusals below would prove nothing.
  ASSERT_TRUE(ParseStringPackage(bytes));
  // The header still states the full length while the span is one byte shorter.
  EXPECT_FALSE(ParseStringPackage(std::span(bytes).first(bytes.size() - 1)));
  auto badHeader = bytes;
  // A header size one byte beyond the package would put the start of the blocks outside it.
  const UINT32 tooLong = static_cast<UINT32>(bytes.size() + 1);
  memcpy(badHeader.data() + offsetof(EFI_HII_STRING_PACKAGE_HDR, HdrSize), &tooLong, sizeof(tooLong));
  EXPECT_FALSE(ParseStringPackage(badHeader));
  auto noTerminator = bytes;
  // The header now ends after two letters of the language, so no terminator lies within the size
  // it claims.
  const UINT32 cut = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language) + 2;  // "en" without its NUL
  memcpy(noTerminator.data() + offsetof(EFI_HII_STRING_PACKAGE_HDR, HdrSize), &cut, sizeof(cut));
  EXPECT_FALSE(ParseStringPackage(noTerminator));
}

}  // namespace
