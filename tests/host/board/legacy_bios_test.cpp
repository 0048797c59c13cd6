/*
 * Checks when the board's Legacy BIOS appears and what it leaves in the variable store.
 * InstallBoardLegacyBios first looks at the BoardLegacyBios switch; once on, it adds its boot
 * options and device order where the store has none and publishes the protocol. The cases cover
 * the switch off, an empty store and a store already filled.
 */
#include "board/drivers/legacy_bios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/protocols/legacy_dev_order.h"
#include "platform/runtime/services.h"
#include "platform/uefi/legacy_bios.h"
#include "tests/fake/firmware_test.h"

namespace {

// Packs the numbers as a BootOrder variable holds them, 16 bits each with the low byte first:
// 0x102 becomes 02 01.
std::vector<UINT8> Order(std::initializer_list<UINT16> numbers) {
  std::vector<UINT8> out;
  for (UINT16 n : numbers) out.insert(out.end(), {static_cast<UINT8>(n), static_cast<UINT8>(n >> 8)});
  return out;
}

std::vector<std::string> gLines;
void Record(const char* line) { gLines.emplace_back(line); }

class LegacyBiosTest : public FirmwareTest {
 protected:
  // A missing variable and an empty one both come back as an empty vector.
  std::vector<UINT8> Variable(std::u16string_view name, const EFI_GUID& guid) {
    const auto found = firmware_.Variables().Read(name, guid);
    return found ? found->data : std::vector<UINT8>{};
  }
  void SwitchOn() { firmware_.Variables().Write(u"BoardLegacyBios", kBoardLegacyBiosGuid, 3, {1}); }
};

TEST_F(LegacyBiosTest, OffByDefault) {
  firmware_.Variables().Write(u"BootOrder", EFI_GLOBAL_VARIABLE, 7, Order({1}));
  EXPECT_EQ(InstallBoardLegacyBios(Record), EFI_NOT_STARTED);
  EXPECT_TRUE(firmware_.Handles().HandlesWith(EFI_LEGACY_BIOS_PROTOCOL::kGuid).empty());
  EXPECT_EQ(Variable(u"BootOrder", EFI_GLOBAL_VARIABLE), Order({1}));
  // A switch that is present but 0 counts as off, just like a missing one.
  firmware_.Variables().Write(u"BoardLegacyBios", kBoardLegacyBiosGuid, 3, {0});
  EXPECT_EQ(InstallBoardLegacyBios(Record), EFI_NOT_STARTED);
}

TEST_F(LegacyBiosTest, SwitchedOnItOffersItsDevicesAndRecordsEachBoot) {
  SwitchOn();
  firmware_.Variables().Write(u"BootOrder", EFI_GLOBAL_VARIABLE, 7, Order({1}));
  ASSERT_EQ(InstallBoardLegacyBios(Record), EFI_SUCCESS);
  // The board's three options go in front of the entry that was already there.
  EXPECT_EQ(Variable(u"BootOrder", EFI_GLOBAL_VARIABLE), Order({0x100, 0x101, 0x102, 1}));
  // Each group is a type, a 16-bit length that includes itself, and 16-bit entries: the first
  // length, 6, covers its own two bytes and the entries 1 and 2.
  EXPECT_EQ(Variable(u"LegacyDevOrder", kLegacyDevOrderGuid),
            (std::vector<UINT8>{2, 0, 0, 0, 6, 0, 1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 3, 0, 6, 0, 0, 0, 4, 0, 4, 0}));
  const auto option = Variable(u"Boot0101", EFI_GLOBAL_VARIABLE);
  ASSERT_GT(option.size(), 8u);
  EXPECT_EQ(option[0], 1);  // active

  auto* bios = LocateProtocol<EFI_LEGACY_BIOS_PROTOCOL>();
  ASSERT_NE(bios, nullptr);
  // hddCount starts at 9 so that the 0 expected below proves the call wrote it.
  UINT16 hddCount = 9, bbsCount = 0;
  HDD_INFO* hdd = nullptr;
  BBS_TABLE* table = nullptr;
  ASSERT_EQ(bios->GetBbsInfo(bios, &hddCount, &hdd, &bbsCount, &table), EFI_SUCCESS);
  ASSERT_EQ(bbsCount, kBoardBbsCount);
  EXPECT_EQ(hddCount, 0);
  for (UINT16 i = 0; i < bbsCount; ++i)
    EXPECT_NE(HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(table[i].DeviceHandle()), nullptr);
  EXPECT_EQ(UINT16{table[kBoardBbsFloppy].BootPriority}, bbs::kIgnoreEntry);
  // Changes the table the driver handed out; the boot line below shows it as 3:0.
  table[kBoardBbsOptical].BootPriority = 0;
  BBS_BBS_DEVICE_PATH cd = {{5, 1, {8, 0}}, bbs::kTypeCdRom, 0};
  // Drops the lines of the installation, so that only those of LegacyBoot are compared.
  gLines.clear();
  EXPECT_EQ(bios->LegacyBoot(bios, &cd, 0, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(gLines, (std::vector<std::string>{
                        "board: legacy boot of class 3; priorities 0:65535 1:65534 2:65534 3:0 4:65534\n",
                        "board: legacy region at the legacy boot: no tables copied\n",
                    }));
}

TEST_F(LegacyBiosTest, WhatTheStoreHoldsStays) {
  SwitchOn();
  firmware_.Variables().Write(u"Boot0100", EFI_GLOBAL_VARIABLE, 7, {1, 0, 0, 0});
  firmware_.Variables().Write(u"BootOrder", EFI_GLOBAL_VARIABLE, 7, Order({1, 0x100}));
  firmware_.Variables().Write(u"LegacyDevOrder", kLegacyDevOrderGuid, 7, {2, 0, 0, 0, 4, 0, 2, 0});
  ASSERT_EQ(InstallBoardLegacyBios(Record), EFI_SUCCESS);
  EXPECT_EQ(Variable(u"Boot0100", EFI_GLOBAL_VARIABLE), (std::vector<UINT8>{1, 0, 0, 0}));
  // 0x100 is already listed and keeps its last place; only 0x101 and 0x102 are put in front.
  EXPECT_EQ(Variable(u"BootOrder", EFI_GLOBAL_VARIABLE), Order({0x101, 0x102, 1, 0x100}));
  EXPECT_EQ(Variable(u"LegacyDevOrder", kLegacyDevOrderGuid), (std::vector<UINT8>{2, 0, 0, 0, 4, 0, 2, 0}));
}

}  // namespace
