// The short key read of the engine's text objects, over a keyboard protocol on ConIn's handle.

#include <gtest/gtest.h>

#include <deque>

#include "engine/core/keys/key_map.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

// A keyboard that hands out queued records and signals its event while any are left.
struct QueuedKeyboard {
  KEY_CODE_PROTOCOL protocol{};
  std::deque<KEY_CODE_DATA> keys;
  UINTN reads = 0;

  static EFI_STATUS EFIAPI Read(KEY_CODE_PROTOCOL* self, KEY_CODE_DATA* key) {
    auto* keyboard = reinterpret_cast<QueuedKeyboard*>(self);
    ++keyboard->reads;
    if (keyboard->keys.empty()) return EFI_NOT_READY;
    *key = keyboard->keys.front();
    keyboard->keys.pop_front();
    return EFI_SUCCESS;
  }
};

class ReadKeyTest : public FirmwareTest {
 protected:
  void SetUp() override {
    keyboard_.protocol.ReadKeyCode = QueuedKeyboard::Read;
    ASSERT_EQ(gBS->CreateEvent(0, 0, nullptr, nullptr, &keyboard_.protocol.WaitForKeyCode), EFI_SUCCESS);
    ASSERT_EQ(gBS->InstallProtocolInterface(&gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            &keyboard_.protocol),
              EFI_SUCCESS);
  }
  void TearDown() override {
    IgnoreStatus(gBS->UninstallProtocolInterface(gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, &keyboard_.protocol));
    IgnoreStatus(gBS->CloseEvent(keyboard_.protocol.WaitForKeyCode));
  }
  void Type(std::initializer_list<KEY_CODE_DATA> keys) {
    keyboard_.keys.insert(keyboard_.keys.end(), keys);
    IgnoreStatus(gBS->SignalEvent(keyboard_.protocol.WaitForKeyCode));
  }
  QueuedKeyboard keyboard_;
};

KEY_CODE_DATA Char(CHAR16 c) {
  KEY_CODE_DATA key = {};
  key.UnicodeChar = c;
  return key;
}

TEST_F(ReadKeyTest, OnlyTheFirstKeyOfABurstCounts) {
  Type({Char(u'a'), Char(u'b'), Char(u'c')});
  KEY_CODE_DATA key = {};
  EXPECT_EQ(ReadKeyWithTimeout(&key), EFI_SUCCESS);
  EXPECT_EQ(key.UnicodeChar, u'a');
  EXPECT_TRUE(keyboard_.keys.empty());
}

TEST_F(ReadKeyTest, ABareShiftReportIsNoKey) {
  KEY_CODE_DATA shift = {};
  shift.ToggleState = toggle_state::kKeyStateExposed;
  shift.ShiftState = shift_state::kValid | shift_state::kLeftShift;
  Type({shift});
  KEY_CODE_DATA key = {};
  EXPECT_EQ(ReadKeyWithTimeout(&key), EFI_NOT_READY);
}

TEST_F(ReadKeyTest, NoKeyWithin50Milliseconds) {
  KEY_CODE_DATA key = {};
  EXPECT_EQ(ReadKeyWithTimeout(&key), EFI_NOT_READY);
  EXPECT_EQ(keyboard_.reads, 0u);
}

}  // namespace
