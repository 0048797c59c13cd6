#include "board/drivers/config_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/base/owners.h"
#include "tests/fake/firmware_test.h"

namespace {

constexpr EFI_GUID kGuid = {0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};

struct VendorPath {
  EFI_DEVICE_PATH_PROTOCOL node;
  UINT8 data[2];
  EFI_DEVICE_PATH_PROTOCOL end;
};
constexpr VendorPath kPath = {{1, 4, {6, 0}}, {0xAB, 0xCD}, {0x7F, 0xFF, {4, 0}}};

using ConfigStringsTest = FirmwareTest;

TEST_F(ConfigStringsTest, AHeaderReadsBackAsItWasWritten) {
  PoolPtr<CHAR16> text(BuildConfigHeader(kGuid, u"Setup", &kPath.node, u"&OFFSET=0&WIDTH=2"));
  ASSERT_TRUE(text);
  EXPECT_EQ(std::u16string(text.Get()),
            u"GUID=0403020106050807090a0b0c0d0e0f10&NAME=00530065007400750070&PATH=010406"
            u"00abcd7fff0400&OFFSET=0&WIDTH=2");
  ConfigHeader header;
  ASSERT_TRUE(ParseConfigHeader(text.Get(), &header));
  EXPECT_EQ(header.guid, kGuid);
  EXPECT_EQ(std::u16string(header.name), u"Setup");
  EXPECT_EQ(std::u16string(header.rest), u"&OFFSET=0&WIDTH=2");
  EXPECT_TRUE(ConfigSegmentHasOffset(header.rest, header.rest + ConfigStringLength(header.rest)));

  // A path that never ends, or whose node claims no length, makes no header.
  std::vector<UINT8> endless(8192);
  for (size_t at = 0; at < endless.size(); at += 4) endless[at] = 1, endless[at + 1] = 4, endless[at + 2] = 4;
  EXPECT_FALSE(PoolPtr<CHAR16>(
      BuildConfigHeader(kGuid, u"Setup", reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(endless.data()), u"")));
  const UINT8 empty[4] = {1, 4, 0, 0};
  EXPECT_FALSE(PoolPtr<CHAR16>(
      BuildConfigHeader(kGuid, u"Setup", reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(empty), u"")));
}

TEST_F(ConfigStringsTest, BrokenHeadersAreRefused) {
  const CHAR16* broken[] = {
      u"NAME=0053&GUID=0403020106050807090a0b0c0d0e0f10&PATH=00",
      u"GUID=0403020106050807090a0b0c0d0e0f1&NAME=0053&PATH=00",  // 31 digits
      u"GUID=0403020106050807090a0b0c0d0e0f10&NAME=0053",         // no PATH
      u"GUID=0403020106050807090a0b0c0d0e0fzz&NAME=0053&PATH=00",
  };
  ConfigHeader header;
  for (const CHAR16* text : broken) EXPECT_FALSE(ParseConfigHeader(text, &header)) << std::u16string(text).size();
  std::u16string tooLong = u"GUID=0403020106050807090a0b0c0d0e0f10&NAME=";
  for (int i = 0; i < 41; ++i) tooLong += u"0041";
  tooLong += u"&PATH=00";
  EXPECT_FALSE(ParseConfigHeader(tooLong.c_str(), &header)) << "a name past 40 characters";
}

TEST_F(ConfigStringsTest, SegmentsEndAtTheNextVariable) {
  const CHAR16* request = u"GUID=00&NAME=01&PATH=02&OFFSET=0&WIDTH=1&GUID=03&NAME=04&PATH=05";
  const CHAR16* end = ConfigSegmentEnd(request);
  EXPECT_EQ(std::u16string(end), u"&GUID=03&NAME=04&PATH=05");
  EXPECT_EQ(*ConfigSegmentEnd(end + 1), 0);
  EXPECT_FALSE(ConfigSegmentHasOffset(end + 1, end + 1 + ConfigStringLength(end + 1)));
}

TEST(ConfigHexNumber, WritesTheShortestDigitsAndEndsTheString) {
  const std::pair<UINTN, std::u16string> rows[] = {
      {0, u"0"}, {0xF, u"f"}, {0x10, u"10"}, {457, u"1c9"}, {~UINTN{0}, u"ffffffffffffffff"}};
  for (const auto& [value, text] : rows) {
    CHAR16 out[20];
    const CHAR16* end = AppendHexNumber(out, value);
    EXPECT_EQ(std::u16string(out), text) << value;
    EXPECT_EQ(end, out + text.size());
  }
}

}  // namespace
