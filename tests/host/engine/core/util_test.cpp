// Pool, string, hex and device-path helpers over the fake firmware's pool, which fails a
// test for every buffer left behind.

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/core/util/device_path.h"
#include "engine/core/util/events.h"
#include "engine/core/util/hex.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

using UtilTest = FirmwareTest;

// A failed resize must leave the caller's data usable, so the old buffer stays live and still
// belongs to the caller. A successful one frees the old buffer itself, and the caller goes on with
// the new pointer alone.
TEST_F(UtilTest, ResizeKeepsTheOldBufferWhenTheAllocationFails) {
  auto* old = static_cast<UINT8*>(PoolAllocZero(4));
  memcpy(old, "abcd", 4);
  // Makes the next allocation fail, which is the one inside the resize.
  firmware_.Pool().FailNth(1);
  EXPECT_EQ(ResizePoolBuffer(old, 4, 8), nullptr);
  EXPECT_TRUE(firmware_.Pool().IsLive(old));

  auto* grown = static_cast<UINT8*>(ResizePoolBuffer(old, 4, 8));
  ASSERT_NE(grown, nullptr);
  // The four old bytes are copied and the four added ones are zero.
  EXPECT_EQ(memcmp(grown, "abcd\0\0\0\0", 8), 0);
  EXPECT_FALSE(firmware_.Pool().IsLive(old));
  EXPECT_EQ(FreePoolAndClear(&grown), EFI_SUCCESS);
  EXPECT_EQ(grown, nullptr);
  // grown is already null here, and both a null pointer and a null address count as success, so
  // cleanup code needs no check of its own.
  EXPECT_EQ(FreePoolAndClear(&grown), EFI_SUCCESS);
  EXPECT_EQ(FreePoolAndClear(nullptr), EFI_SUCCESS);
}

TEST_F(UtilTest, MemCompareTakesBytesAsSigned) {
  const UINT8 a[] = {1, 0x80};
  const UINT8 b[] = {1, 0x01};
  EXPECT_EQ(MemCompare(a, a, 2), 0);
  // The byte 0x80 is taken as -128, so the difference is -129. With unsigned bytes it would be
  // 127, and the order would turn round.
  EXPECT_EQ(MemCompare(a, b, 2), -128 - 1);
}

TEST_F(UtilTest, StringHelpers) {
  // The limit of 3 ends the comparison before X and Y. In the next case the shorter string sorts
  // first, and a limit beyond both ends stops at the terminator.
  EXPECT_EQ(CompareStringN(u"abcX", u"abcY", 3), 0);
  EXPECT_LT(CompareStringN(u"ab", u"abc", 3), 0);
  EXPECT_EQ(CompareStringN(u"ab", u"ab", 9), 0);
  const CHAR16* text = u"one two two";
  // The first of the two matches is returned; an empty pattern matches at the start of the text.
  EXPECT_EQ(FindString(text, u"two"), text + 4);
  EXPECT_EQ(FindString(text, u"three"), nullptr);
  EXPECT_EQ(FindString(text, u""), text);

  // Parsing stops at the first character that is no digit of the base. Passing 32 reads a signed
  // decimal number, whose -42 comes back in an unsigned result, hence the cast. The unsupported
  // base 8 gives 0.
  EXPECT_EQ(ParseNumberString(u"123x", 10), 123u);
  EXPECT_EQ(ParseNumberString(u"fF0g", 16), 0xFF0u);
  EXPECT_EQ(static_cast<INT64>(ParseNumberString(u"-42", 32)), -42);
  EXPECT_EQ(ParseNumberString(u"42", 8), 0u);

  CHAR16 digits[10];
  EXPECT_EQ(std::u16string(FormatTwoDigitNumber(7, digits)), u"07");
  EXPECT_EQ(std::u16string(FormatTwoDigitNumber(42, digits)), u"42");

  // Each of these helpers returns a pool buffer that the caller must free. The fixture would fail
  // the test for one left behind.
  CHAR16* wide = AsciiToWideStringAlloc("Abc");
  CHAR8* narrow = WideToAsciiStringAlloc(wide);
  EXPECT_EQ(std::u16string(wide), u"Abc");
  EXPECT_STREQ(narrow, "Abc");
  CHAR16* copy = DuplicateString(wide);
  EXPECT_EQ(std::u16string(copy), u"Abc");
  EXPECT_EQ(DuplicateString(nullptr), nullptr);
  ZeroAndFreeString(&copy);
  EXPECT_EQ(copy, nullptr);
  IgnoreStatus(FreePoolAndClear(&wide));
  IgnoreStatus(FreePoolAndClear(&narrow));
}

TEST_F(UtilTest, TheLastColourEscapeOfALineIsKept) {
  CHAR16 escape[kColorEscapeLength];
  // The last escape counts even when the line breaks off inside it: "[0" has no closing m and is
  // still returned.
  CopyOpenColorEscape(u"\x1b[31mred\x1b[1;32mgreen\x1b[0", &escape);
  EXPECT_EQ(std::u16string(escape), u"\x1b[0");
  CopyOpenColorEscape(u"a\x1b[38;5;200;1;2;3mb", &escape);
  // This escape is longer than the buffer, so it is cut to kColorEscapeLength - 1 characters plus
  // the terminator.
  EXPECT_EQ(std::u16string(escape).size(), kColorEscapeLength - 1);
  CopyOpenColorEscape(u"x\x1b[7my", &escape);
  EXPECT_EQ(std::u16string(escape), u"\x1b[7m");
}

TEST_F(UtilTest, HexForms) {
  UINT8 number[2] = {};
  UINTN size = sizeof(number);
  UINTN digits = 0;
  // The digits end at the ampersand. 1A2 is the number 0x01A2, stored with its low byte first as
  // A2 01, and an odd count of digits is allowed.
  EXPECT_EQ(HexStringToNumberBuffer(number, &size, u"1A2&", &digits), EFI_SUCCESS);
  EXPECT_EQ(number[0], 0xA2);
  EXPECT_EQ(number[1], 0x01);
  EXPECT_EQ(digits, 3u);
  size = 1;
  // One byte can't hold three digits, so size comes back as the 2 bytes needed.
  EXPECT_EQ(HexStringToNumberBuffer(number, &size, u"1A2", nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 2u);
  size = 4;
  // No digits before the ampersand is success with a size of 0, not an error.
  EXPECT_EQ(HexStringToNumberBuffer(number, &size, u"&", nullptr), EFI_SUCCESS);
  EXPECT_EQ(size, 0u);

  CHAR16 characters[4] = {};
  size = sizeof(characters);
  // Four digits make one character: 004a is J and 0042 is B.
  EXPECT_EQ(HexStringToWideString(characters, &size, u"004a0042", nullptr), EFI_SUCCESS);
  EXPECT_EQ(characters[0], u'J');
  EXPECT_EQ(characters[1], u'B');

  CHAR16 text[16];
  const UINT8 value[] = {0x34, 0x12};
  UINTN length = 0;
  // The bytes 34 12 are a number with the low byte first, so the text is 1234. The length counts
  // characters including the terminator: 4 + 1 = 5.
  EXPECT_EQ(NumberBufferToHexString(text, &length, value, 2, 4), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"1234");
  EXPECT_EQ(length, 5u);

  size = 0;
  EXPECT_EQ(WideStringToHexString(text, &size, u"Ab"), EFI_BUFFER_TOO_SMALL);
  // This size is in bytes: eight digits and the terminator make 9 characters, 18 bytes. The second
  // call succeeds with the size the first one returned.
  EXPECT_EQ(size, 18u);
  EXPECT_EQ(WideStringToHexString(text, &size, u"Ab"), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"00410062");
  const UINT8 path[] = {0x7F, 0xFF, 0x04, 0x00};
  // Unlike the number form above, the bytes keep their order in memory, and the digits are lower
  // case.
  EXPECT_EQ(BytesToHexString(text, path, 4), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"7fff0400");

  CHAR16* config = nullptr;
  const UINT32 word = 0x1234ABCD;
  EXPECT_EQ(ValueToConfigHexString(&config, &size, &word, 4), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(config), u"1234ABCD");
  EXPECT_EQ(size, 18u);
  IgnoreStatus(FreePoolAndClear(&config));
  const CHAR16 name[6] = u"Jz";  // more than 8 bytes: a string
  // The length passed is 10 bytes, past the 8-byte limit for numbers, so the buffer is converted
  // character by character. The conversion stops at the terminator after Jz and leaves out the
  // rest.
  EXPECT_EQ(ValueToConfigHexString(&config, &size, name, sizeof(name) - 2), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(config), u"004A007A");
  IgnoreStatus(FreePoolAndClear(&config));
}

// Builds one device path node. The 16-bit length, low byte first, includes the 4-byte header: two
// data bytes give 06 00.
std::vector<UINT8> Node(UINT8 type, UINT8 subtype, std::vector<UINT8> data = {}) {
  const UINT16 length = static_cast<UINT16>(4 + data.size());
  std::vector<UINT8> node = {type, subtype, static_cast<UINT8>(length), static_cast<UINT8>(length >> 8)};
  node.insert(node.end(), data.begin(), data.end());
  return node;
}

TEST_F(UtilTest, DevicePaths) {
  EXPECT_EQ(DevPathSize(nullptr), 0u);
  const auto end = Node(0x7F, 0xFF);
  EXPECT_EQ(DevPathSize(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(end.data())), 4u);

  // The PCI path is complete, a 6-byte node followed by the end node, while the USB node stands
  // alone; DevPathAppendNode takes a path and a bare node.
  auto pci = Node(1, 1, {0, 2});
  pci.insert(pci.end(), end.begin(), end.end());
  auto usb = Node(3, 5, {1, 0});
  const auto* pciPath = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(pci.data());
  const auto* usbNode = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(usb.data());

  EFI_DEVICE_PATH_PROTOCOL* joined = DevPathAppendNode(pciPath, usbNode);
  ASSERT_NE(joined, nullptr);
  // The node goes in before the end node: 6 + 6 + 4 = 16 bytes.
  EXPECT_EQ(DevPathSize(joined), 6u + 6u + 4u);
  EFI_DEVICE_PATH_PROTOCOL* twice = DevPathAppend(joined, pciPath);
  // Joining two paths keeps one end node, 22 bytes in all, and two null paths still give a valid
  // path made of the end node alone.
  EXPECT_EQ(DevPathSize(twice), 6u + 6u + 6u + 4u);
  EFI_DEVICE_PATH_PROTOCOL* bare = DevPathAppend(nullptr, nullptr);
  EXPECT_EQ(DevPathSize(bare), 4u);

  EFI_HANDLE handle = nullptr;
  // A null handle asks for a new one. It refers to the joined buffer, which therefore has to stay
  // alive until the interface is uninstalled.
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, joined),
            EFI_SUCCESS);
  EXPECT_TRUE(IsUsbOrUsbClassDevice(handle));
  EXPECT_FALSE(IsUsbOrUsbClassDevice(nullptr));

  EFI_DEVICE_PATH_PROTOCOL* file = DevPathForFile(handle, u"\\A.EFI");
  ASSERT_NE(file, nullptr);
  // The file node has a 4-byte header and 14 bytes of text: six characters and the terminator, two
  // bytes each. It follows the handle's 12 bytes of nodes.
  EXPECT_EQ(DevPathSize(file), 12u + (4u + 14u) + 4u);

  // The interface goes first, because the loop below frees the buffer it points to.
  IgnoreStatus(gBS->UninstallProtocolInterface(handle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, joined));
  for (EFI_DEVICE_PATH_PROTOCOL* path : {joined, twice, bare, file}) IgnoreStatus(FreePoolAndClear(&path));
}

TEST_F(UtilTest, VariablesAreReadIntoPoolBuffers) {
  const EFI_GUID guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  UINTN size = 0;
  EXPECT_EQ(ReadVariableToBuffer(u"Missing", &guid, nullptr, &size), nullptr);

  firmware_.Variables().Write(u"Answer", guid, 7, {1, 2, 3});
  UINT32 attributes = 0;
  auto* data = static_cast<UINT8*>(ReadVariableToBuffer(u"Answer", &guid, &attributes, &size));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(attributes, 7u);
  // The byte after the data is not counted in size; it lets a value be read as text that has an
  // end.
  EXPECT_EQ(data[3], 0);  // one byte longer, zero
  IgnoreStatus(FreePoolAndClear(&data));

  // The buffer comes from the pool because the call may replace it: the variable needs 3 bytes, so
  // the 1-byte buffer gives way to a larger one, and both the pointer and the size are updated.
  void* buffer = PoolAlloc(1);
  size = 1;
  EXPECT_EQ(ReadEfiVariable(u"Answer", &guid, nullptr, &size, &buffer), EFI_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(static_cast<UINT8*>(buffer)[2], 3);
  IgnoreStatus(FreePoolAndClear(&buffer));
}

TEST_F(UtilTest, TimerEventsFireAndClose) {
  UINT8 fired = 0;
  EFI_EVENT timer = nullptr;
  // Timer periods count in units of 100 ns, so 10000 is 1 ms. The fake clock stands at 500 µs for
  // the first check and at 1100 µs for the second.
  ASSERT_EQ(CreateTimerEvent(&timer, SetByteFlagCallback, &fired, TimerRelative, 10000, TPL_CALLBACK), EFI_SUCCESS);
  firmware_.Advance(500);
  EXPECT_EQ(fired, 0);
  firmware_.Advance(600);
  EXPECT_EQ(fired, 1);
  CloseEventAndClear(&timer);
  EXPECT_EQ(timer, nullptr);
  // Closing again is harmless, because the first call set the event to null.
  CloseEventAndClear(&timer);
}

TEST_F(UtilTest, SignalsWakeProtocolNotifications) {
  static constexpr EFI_GUID kSignal = {0xABCD, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  UINT8 woke = 0;
  EFI_EVENT event = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SetByteFlagCallback, &woke, &event), EFI_SUCCESS);
  void* registration = nullptr;
  ASSERT_EQ(gBS->RegisterProtocolNotify(&kSignal, event, &registration), EFI_SUCCESS);
  EXPECT_EQ(SignalProtocolEvent(&kSignal), EFI_SUCCESS);
  EXPECT_EQ(woke, 1);
  void* interface = nullptr;
  // The signal wakes whoever registered for the protocol but leaves no interface behind to be
  // found.
  EXPECT_EQ(gBS->LocateProtocol(&kSignal, nullptr, &interface), EFI_NOT_FOUND);
  CloseEventAndClear(&event);
}

}  // namespace
