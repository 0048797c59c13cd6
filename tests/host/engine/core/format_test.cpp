#include "engine/core/util/format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Format(UINTN maxChars, const CHAR16* format, UINT64 a = 0, UINT64 b = 0) {
  CHAR16 buffer[128] = {};
  FormatStringN(buffer, maxChars, format, a, b);
  return buffer;
}

TEST(FormatString, CutsAtTheRoomAndCountsWhatItStored) {
  CHAR16 buffer[16];
  EXPECT_EQ(FormatStringN(buffer, 1, u"abc"), 0u);
  EXPECT_EQ(std::u16string(buffer), u"");
  EXPECT_EQ(FormatStringN(buffer, 4, u"%s", u"abcdef"), 3u);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(FormatStringN(buffer, 0, u"%s!", u"abc"), 4u);
  EXPECT_EQ(FormatStringN(nullptr, 4, u"x"), kFormatFailed);
  // A huge width stops with the room, not after padding to it.
  EXPECT_EQ(FormatStringN(buffer, 6, u"%*d", UINT64{0xFFFFFFFF}, UINT64{7}), 5u);
  EXPECT_EQ(std::u16string(buffer), u"     ");
  EXPECT_EQ(FormatStringN(buffer, 4, nullptr), kFormatFailed);
}

TEST(FormatString, Numbers) {
  struct Case {
    const CHAR16* format;
    UINT64 value;
    std::u16string expected;
  } cases[] = {
      {u"%5d", 42, u"   42"},
      {u"%05x", 255, u"000ff"},
      {u"%X", 255, u"FF"},
      {u"%d", 0x80000000, u"-2147483648"},
      {u"%x", static_cast<UINT64>(-1), u"ffffffff"},
      {u"%ld", static_cast<UINT64>(-5000000000LL), u"-5000000000"},
      {u"%lx", static_cast<UINT64>(-1), u"ffffffffffffffff"},
      {u"%d", 0, u"0"},
      {u"%*d", 4, u"   0"},  // width 4 from the first argument, then 0
      {u"%05d", static_cast<UINT64>(-42), u"00-42"},
      {u"%i", 7, u"7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(0, c.format, c.value), c.expected) << std::string(c.format, c.format + 4);
}

TEST(FormatString, StringsCharactersAndOddConversions) {
  CHAR16 buffer[64];
  FormatString(buffer, u"%a|%S|%c|%%|%z|%lu|end%", "narrow", "also", UINT64{u'Q'});
  EXPECT_EQ(std::u16string(buffer), u"narrow|also|Q|%|z|u|end");
}

TEST(FormatString, GuidsAndStatuses) {
  const EFI_GUID guid = {0x8A91B1E1, 0x56C7, 0x4ADC, {0xAB, 0xEB, 0x1C, 0x2C, 0xA1, 0x72, 0x9E, 0xFF}};
  CHAR16 buffer[64];
  FormatString(buffer, u"%g", &guid);
  EXPECT_EQ(std::u16string(buffer), u"8a91b1e1-56c7-4adc-abeb-1c2ca1729eff");
  FormatString(buffer, u"%G", &guid);
  EXPECT_EQ(std::u16string(buffer), u"8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF");
  FormatString(buffer, u"%r", EFI_INVALID_PARAMETER);
  EXPECT_EQ(std::u16string(buffer), u"EFI_INVALID_PARAMETER");
  FormatString(buffer, u"%r", EFI_INVALID_LANGUAGE);
  EXPECT_EQ(std::u16string(buffer), u"Status Code(20)");
  FormatString(buffer, u"%r", EFI_SUCCESS);
  EXPECT_EQ(std::u16string(buffer), u"EFI_SUCCESS");
  // A long argument is cut at the limit inside the conversion too.
  EXPECT_EQ(FormatStringN(buffer, 8, u"%r", EFI_NOT_FOUND), 7u);
  EXPECT_EQ(std::u16string(buffer), u"EFI_NOT");
}

TEST(StatusToText, EveryClassOfStatus) {
  constexpr UINTN kBit62 = UINTN{1} << 62;
  constexpr UINTN kBit61 = UINTN{1} << 61;
  struct Case {
    UINTN status;
    const char* name;
  } cases[] = {
      {0, "EFI_SUCCESS"},
      {kEfiErrorBit | 1, "EFI_LOAD_ERROR"},
      {kEfiErrorBit | 28, "EFI_END_OF_MEDIA"},
      {kEfiErrorBit | 29, "EFI_UNDEFINED_29"},
      {kEfiErrorBit | 30, "EFI_UNDEFINED_30"},
      {kEfiErrorBit | 31, nullptr},
      {kEfiErrorBit | kBit61 | 0, "EFI_INTERRUPT_PENDING"},
      {kEfiErrorBit | kBit61 | 2, "EFI_NOT_AVAILABLE_YET"},
      {kEfiErrorBit | kBit61 | 3, nullptr},
      {kEfiErrorBit | kBit62 | 1, "EFI_DBE_EOF"},
      {kEfiErrorBit | kBit62 | 2, "EFI_DBE_BOF"},
      {kEfiErrorBit | kBit62 | 0, nullptr},
      {kEfiErrorBit | kBit62 | kBit61 | 1, "EFI_REQUEST_UNLOAD_IMAGE"},
      {1, "EFI_WARN_UNKNOWN_GLYPH"},
      {4, "EFI_WARN_BUFFER_TOO_SMALL"},
      {5, nullptr},
      {kBit61 | 0, "EFI_WARN_INTERRUPT_SOURCE_PENDING"},
      {kBit61 | 1, "EFI_WARN_INTERRUPT_SOURCE_QUIESCED"},
      {kBit61 | 2, nullptr},
  };
  for (const Case& c : cases) {
    const CHAR8* name = StatusToText(EFI_STATUS{c.status});
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << std::hex << c.status;
    } else {
      ASSERT_NE(name, nullptr) << std::hex << c.status;
      EXPECT_STREQ(name, c.name);
    }
  }
}

TEST(NumberToText, WritesBackwardsAndPointsAtTheLastCharacter) {
  CHAR8 scratch[32];
  const CHAR8* last = NumberToText(-123, scratch, 10, FALSE);
  EXPECT_EQ(std::string(scratch), "321-");
  EXPECT_EQ(last, scratch + 3);
  last = NumberToText(-1, scratch, 16, FALSE);
  EXPECT_EQ(std::string(scratch), "ffffffff");
  NumberToText(0, scratch, 10, FALSE);
  EXPECT_EQ(std::string(scratch), "0");
}

}  // namespace
