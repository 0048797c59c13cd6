// Key#### hot keys: the rows the variables give, the CRC that ties each to its Boot####, and
// the match of a pressed key.

#include "engine/core/boot/hot_keys.h"

#include "tests/host/engine/core/boot/boot_fixture.h"

namespace {

// Builds raw Key#### and Boot#### variables in the fake firmware, loads them, and checks the rows
// in gBootHotKeys. A test stores the boot option first, because the CRC in a key record is taken
// over the bytes of that stored variable. The record then names the option by number and CRC, and
// LoadBootOptionHotKeys turns it into a row or drops it. A match gives back the option number,
// which the last test puts into gHotKeyBootOption for BootHotKeyOption to launch.
constexpr UINT16 kF1 = 0x0B;

UINT32 Crc(const std::vector<UINT8>& bytes) {
  UINT32 crc = 0;
  EXPECT_EQ(gBS->CalculateCrc32(bytes.data(), bytes.size(), &crc), EFI_SUCCESS);
  return crc;
}

// The header is twelve bytes: keyData at 0, crc at 4, option at 8, and two bytes left zero. Each
// key then adds four bytes, scan code before character, low byte first, so two keys make 20 bytes.
std::vector<UINT8> KeyOption(UINT32 keyData, UINT32 crc, UINT16 option, std::vector<std::pair<UINT16, CHAR16>> keys) {
  std::vector<UINT8> bytes(12, 0);
  memcpy(&bytes[0], &keyData, 4);
  memcpy(&bytes[4], &crc, 4);
  memcpy(&bytes[8], &option, 2);
  for (const auto& [scan, character] : keys) {
    bytes.insert(bytes.end(), {static_cast<UINT8>(scan), static_cast<UINT8>(scan >> 8), static_cast<UINT8>(character),
                               static_cast<UINT8>(character >> 8)});
  }
  return bytes;
}

// The key count sits in the top two bits of the key data, the modifier flags lower down.
constexpr UINT32 kOneKey = 1u << 30;
constexpr UINT32 kTwoKeys = 2u << 30;
constexpr UINT32 kControl = 1u << 9;

TEST_F(BootTest, KeyOptionsGiveRowsWhileTheirOptionIsUnchanged) {
  AddBoot(3);
  const UINT32 crc = Crc(*Global(u"Boot0003"));
  struct Case {
    const char16_t* name;
    std::vector<UINT8> bytes;
  };
  const Case cases[] = {
      {u"Key0000", KeyOption(kOneKey | kControl, crc, 3, {{kF1, 0}})},
      {u"Key0001", KeyOption(kTwoKeys, crc, 3, {{0x01, u'a'}, {0x02, u'b'}})},
      {u"Key0002", KeyOption(0, crc, 3, {})},
      {u"Key0003", KeyOption(kOneKey, crc + 1, 3, {{kF1, 0}})},  // another CRC
      {u"Key0004", KeyOption(kOneKey, crc, 4, {{kF1, 0}})},      // no Boot0004
      {u"Key0005", KeyOption(kTwoKeys, crc, 3, {{kF1, 0}})},     // second key missing
      {u"Key0006", {1, 2, 3, 4, 5, 6, 7, 8, 3, 0}},              // shorter than its header
  };
  for (const Case& c : cases) SetGlobal(c.name, c.bytes);
  ASSERT_EQ(LoadBootOptionHotKeys(), EFI_SUCCESS);
  ASSERT_EQ(gBootHotKeyCount, 3u);
  EXPECT_EQ(gBootHotKeys[0].ScanCode, kF1);
  EXPECT_EQ(gBootHotKeys[0].Character, 0);
  // The one Control flag becomes both Control bits, 4 and 8, beside the valid bit 0x80000000. A
  // press with either bit alone can then match, as 0x80000004 does below.
  EXPECT_EQ(gBootHotKeys[0].ShiftState, 0x8000000Cu);
  EXPECT_EQ(gBootHotKeys[0].BootOptionNumber, 3);
  // Two keys share one row by OR: scan codes 0x01 and 0x02 give 0x03, characters 0x61 and 0x62
  // give 0x63.
  EXPECT_EQ(gBootHotKeys[1].ScanCode, 0x03);
  EXPECT_EQ(gBootHotKeys[1].Character, u'a' | u'b');
  EXPECT_EQ(gBootHotKeys[2].ScanCode, 0);
  EXPECT_EQ(gBootHotKeys[2].ShiftState, 0x80000000u);

  UINT16 option = 0;
  EXPECT_TRUE(MatchBootOptionHotKey(0, kF1, 0x80000004, &option)) << "left Control";
  EXPECT_EQ(option, 3);
  EXPECT_FALSE(MatchBootOptionHotKey(0, kF1, 0x80000000, &option)) << "no Control";

  // Another description changes the CRC: the key no longer counts.
  SetGlobal(u"Boot0003", boot_test::LoadOption(kLoadOptionActive, u"Changed", boot_test::FilePath(u"\\x")));
  ASSERT_EQ(LoadBootOptionHotKeys(), EFI_SUCCESS);
  EXPECT_EQ(gBootHotKeyCount, 0u);
}

TEST_F(BootTest, KeySupportIsDeclared) {
  ASSERT_EQ(LoadBootOptionHotKeys(), EFI_SUCCESS);
  auto support = firmware_.Variables().Read(u"BootOptionSupport", EFI_GLOBAL_VARIABLE);
  ASSERT_TRUE(support);
  EXPECT_EQ(support->data, (std::vector<UINT8>{1, 0, 0, 0}));
  EXPECT_EQ(support->attributes, 6u);
  // Bit 0 is added to what is already there, 0x10 | 0x01 = 0x11, and the attributes stay at 7
  // instead of the 6 a new variable gets.
  SetGlobal(u"BootOptionSupport", {0x10, 0, 0, 0}, 7);
  ASSERT_EQ(LoadBootOptionHotKeys(), EFI_SUCCESS);
  support = firmware_.Variables().Read(u"BootOptionSupport", EFI_GLOBAL_VARIABLE);
  EXPECT_EQ(support->data, (std::vector<UINT8>{0x11, 0, 0, 0}));
  EXPECT_EQ(support->attributes, 7u);
}

TEST_F(BootTest, AHotKeyBootsItsOption) {
  EXPECT_EQ(gHotKeyBootOption, kNoHotKeyBootOption) << "before power-on sees a key, none was pressed";
  const auto path = AddBoot(2);
  images_.files[DevicePathBytes(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data())).value()] = EFI_SUCCESS;
  // Boot0000 boots too, so that a missing hot key cannot pass for option 0.
  const auto zero = AddBoot(0);
  images_.files[DevicePathBytes(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(zero.data())).value()] = EFI_SUCCESS;
  SetGlobal(u"Key0000", KeyOption(kOneKey, Crc(*Global(u"Boot0002")), 2, {{kF1, 0}}));
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  ASSERT_EQ(gBootHotKeyCount, 1u) << "the option walk fills the table too";
  UINT16 option = 0;
  ASSERT_TRUE(MatchBootOptionHotKey(0, kF1, 0x80000000, &option));
  gHotKeyBootOption = option;
  EXPECT_EQ(BootHotKeyOption(), EFI_SUCCESS);
  ASSERT_EQ(images_.starts.size(), 1u);
  EXPECT_EQ(images_.starts[0].bootCurrent, (std::vector<UINT8>{2, 0}));
  // There is no Boot0009, so the launch fails without falling back to another option.
  gHotKeyBootOption = 9;
  EXPECT_EQ(BootHotKeyOption(), EFI_NOT_FOUND);
  // No key pressed: nothing boots.
  gHotKeyBootOption = kNoHotKeyBootOption;
  EXPECT_EQ(BootHotKeyOption(), EFI_NOT_FOUND);
  EXPECT_EQ(images_.starts.size(), 1u);
}

}  // namespace
