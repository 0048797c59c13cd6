// Configuration strings of the engine's variables, against the fake routing.

#include "engine/forms/values/config_strings.h"

#include "engine/core/util/memory.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

// The keywords are matched in the order GUID, NAME, PATH. The flag decides what may follow PATH:
// with TRUE the free tail "a=1" passes, while with FALSE the same string fails because OFFSET,
// WIDTH and VALUE are expected there. A string that starts late, swaps two keywords or is null
// gives EFI_NOT_FOUND.
TEST(ConfigStrings, KeywordsMustComeInOrder) {
  EXPECT_EQ(CheckConfigKeywordOrder(u"GUID=1&NAME=2&PATH=3&OFFSET=0&WIDTH=1&VALUE=00", FALSE), EFI_SUCCESS);
  EXPECT_EQ(CheckConfigKeywordOrder(u"GUID=1&NAME=2&PATH=3&a=1", TRUE), EFI_SUCCESS);
  EXPECT_EQ(CheckConfigKeywordOrder(u"GUID=1&NAME=2&PATH=3&a=1", FALSE), EFI_NOT_FOUND);
  EXPECT_EQ(CheckConfigKeywordOrder(u"GUID=1&PATH=3&NAME=2", TRUE), EFI_NOT_FOUND);
  EXPECT_EQ(CheckConfigKeywordOrder(u"NAME=2", TRUE), EFI_NOT_FOUND);
  EXPECT_EQ(CheckConfigKeywordOrder(nullptr, TRUE), EFI_NOT_FOUND);
}

class ConfigApplyTest : public FirmwareTest {};

TEST_F(ConfigApplyTest, EveryBlockIsAppliedWithinTheVariable) {
  std::vector<UINT8> variable(8, 0);
  // Each VALUE is one number with its highest digit first, and it is stored lowest byte first. So
  // 0201 becomes bytes 1, 2 at offset 0, and beef becomes EF, BE at offsets 6 and 7, the last two
  // bytes of the eight.
  ASSERT_EQ(
      ApplyConfigToCache(variable.data(), variable.size(), u"OFFSET=0&WIDTH=2&VALUE=0201&OFFSET=6&WIDTH=2&VALUE=beef"),
      EFI_SUCCESS);
  EXPECT_EQ(variable, (std::vector<UINT8>{1, 2, 0, 0, 0, 0, 0xEF, 0xBE}));
  // A block beyond the variable changes nothing and is reported.
  std::vector<UINT8> small(4, 0);
  EXPECT_EQ(ApplyConfigToCache(small.data(), small.size(), u"OFFSET=3&WIDTH=2&VALUE=ffff"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(small, (std::vector<UINT8>{0, 0, 0, 0}));
  // A wrap, whether in parsing the offset or in adding the width to it, must not turn this huge
  // number into a small one that passes the bounds check.
  EXPECT_EQ(ApplyConfigToCache(small.data(), small.size(), u"OFFSET=fffffffffffffffff&WIDTH=1&VALUE=1"),
            EFI_INVALID_PARAMETER);
  // More digits than the width holds is no value for it.
  EXPECT_EQ(ApplyConfigToCache(small.data(), small.size(), u"OFFSET=0&WIDTH=1&VALUE=123"), EFI_INVALID_PARAMETER);
}

TEST_F(ConfigApplyTest, LongHexValuesDecodeIntoBuffersOfTheirOwnSize) {
  // Drivers send values of tens of thousands of digits.
  std::u16string hex(35000, u'a');
  void* buffer = nullptr;
  UINTN size = 0;
  ASSERT_EQ(ConfigHexToBuffer(&buffer, &size, hex.c_str(), 4), EFI_SUCCESS);
  // Two digits make one byte, so 35000 digits give 17500 bytes and index 17499 is the last one.
  EXPECT_EQ(size, 17500u);
  EXPECT_EQ(static_cast<UINT8*>(buffer)[17499], 0xAA);
  IgnoreStatus(FreePoolAndClear(&buffer));
}

class ConfigRoutingTest : public FormsTest {};

TEST_F(ConfigRoutingTest, ABufferVariableIsSentAndReadWholeAsOneNumber) {
  EFI_DEVICE_PATH_PROTOCOL end = {0x7F, 0xFF, {4, 0}};
  EFI_HANDLE driver = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&driver, &EFI_DEVICE_PATH_PROTOCOL::kGuid, &end), EFI_SUCCESS);
  // The form's HII handle is tied to the driver handle, whose device path, an end node with bytes
  // 7F FF 04 00, becomes the PATH below.
  firmware_.HiiDatabase().Find(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_)))->driver = driver;
  VARIABLE_RECORD variable = {};
  variable.Guid = kFormsTestGuid;
  // Ten bytes are the five characters without a terminator, which the zeroed record supplies.
  memcpy(variable.Name, u"Setup", 10);
  variable.Handle = handle_;
  std::u16string routed;
  firmware_.ConfigRouting().routeConfig = [&](EFI_CONST_STRING configuration, EFI_STRING*) {
    routed = configuration;
    return EFI_SUCCESS;
  };
  const UINT8 bytes[2] = {1, 2};
  ASSERT_EQ(SaveVarstoreViaConfigRouting(&variable, bytes, 2), EFI_SUCCESS);
  // NAME spells each character as four hex digits, so 'S' is 0053. VALUE runs backwards through
  // the buffer: bytes 1, 2 are sent as 0201.
  EXPECT_EQ(routed,
            u"GUID=a0a0a0a0b0b0c0c00102030405060708&NAME=00530065007400750070&PATH=7fff0400"
            u"&OFFSET=0&WIDTH=2&VALUE=0201");

  firmware_.ConfigRouting().extractConfig = [&](EFI_CONST_STRING request, EFI_STRING* progress, EFI_STRING* results) {
    routed = request;
    const std::u16string answer = std::u16string(request) + u"&VALUE=0a0b";
    *results = static_cast<CHAR16*>(PoolAllocZero((answer.size() + 1) * 2));
    // Only the characters are copied; the zeroed allocation has room for one more, which ends the
    // string.
    memcpy(*results, answer.data(), answer.size() * 2);
    *progress = nullptr;
    return EFI_SUCCESS;
  };
  void* read = nullptr;
  // Offset 4 and width 2 go into the request, and the answer 0a0b comes back with its low byte 0B
  // first.
  ASSERT_EQ(ExtractVarStoreConfig(&variable, &read, 4, 2), EFI_SUCCESS);
  EXPECT_NE(routed.find(u"&OFFSET=4&WIDTH=2"), std::u16string::npos);
  EXPECT_EQ(static_cast<UINT8*>(read)[0], 0x0B);
  EXPECT_EQ(static_cast<UINT8*>(read)[1], 0x0A);
  IgnoreStatus(FreePoolAndClear(&read));

  // A whole variable wider than 8 bytes is one number too, not a string: byte 0 is last.
  firmware_.ConfigRouting().extractConfig = [&](EFI_CONST_STRING request, EFI_STRING* progress, EFI_STRING* results) {
    const std::u16string answer = std::u16string(request) + u"&VALUE=0c0b0a090807060504030201";
    *results = static_cast<CHAR16*>(PoolAllocZero((answer.size() + 1) * 2));
    memcpy(*results, answer.data(), answer.size() * 2);
    *progress = nullptr;
    return EFI_SUCCESS;
  };
  ASSERT_EQ(ExtractVarStoreConfig(&variable, &read, 0, 12), EFI_SUCCESS);
  const std::vector<UINT8> whole(static_cast<UINT8*>(read), static_cast<UINT8*>(read) + 12);
  EXPECT_EQ(whole, (std::vector<UINT8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  IgnoreStatus(FreePoolAndClear(&read));
}

}  // namespace
