// BBS priorities before a legacy boot: the booted option's devices first in their stored
// order, then the legacy options behind it in the boot order; disabled devices never boot.

#include "engine/core/legacy/bbs_priorities.h"

#include "engine/core/legacy/legacy_groups.h"
#include "tests/host/engine/core/legacy/legacy_fixture.h"

namespace {

constexpr UINT16 kFree = bbs::kUnprioritized;
constexpr UINT16 kNo = bbs::kDoNotBoot;

class BbsPrioritiesTest : public LegacyTest {
 protected:
  // Two hard disks (0, 1) and a CD (2) behind them, a network card (3), and two entries the
  // module keeps for itself (4 ignored, 5 lowest).
  void SetUp() override {
    LegacyTest::SetUp();
    for (UINT16 type : {bbs::kTypeHardDisk, bbs::kTypeHardDisk, bbs::kTypeCdRom, bbs::kTypeEmbeddedNetwork}) {
      AddDevice(type, 7);
    }
    AddDevice(bbs::kTypeFloppy, bbs::kIgnoreEntry);
    AddDevice(bbs::kTypeFloppy, bbs::kLowestPriority);
    InstallLegacyBios();
    // Hard disks with disk 1 first; the CD; the network card disabled.
    const auto disks = LegacyGroupBytes(bbs::kTypeHardDisk, {1, 0});
    const auto cd = LegacyGroupBytes(bbs::kTypeCdRom, {2});
    const auto net = LegacyGroupBytes(bbs::kTypeEmbeddedNetwork, {0xFF03});
    SetVariable(kLegacyDevOrderName, kLegacyDevOrderGuid, Concat({disks, cd, net}));
    AddUefiOption(1);
    AddLegacyOption(2, bbs::kTypeHardDisk, {1, 0}, 0);
    AddLegacyOption(3, bbs::kTypeCdRom, {2}, disks.size());
    AddLegacyOption(4, bbs::kTypeEmbeddedNetwork, {3}, disks.size() + cd.size());
    order_ = {1, 2, 3, 4};
    SetVariable(u"BootOrder", EFI_GLOBAL_VARIABLE, U16Bytes(order_));
  }
  std::vector<UINT16> order_;
};

TEST_F(BbsPrioritiesTest, TheBootedOptionAndThoseBehindItAreNumberedInOrder) {
  UpdateBbsPriorities(*FindBootOption(2), &order_[1], 3);
  EXPECT_EQ(bios_.Priorities(), (std::vector<UINT16>{1, 0, 2, kNo, bbs::kIgnoreEntry, bbs::kLowestPriority}));

  // From the CD on, the disks in front of it are left unprioritised.
  UpdateBbsPriorities(*FindBootOption(3), &order_[2], 2);
  EXPECT_EQ(bios_.Priorities(), (std::vector<UINT16>{kFree, kFree, 0, kNo, bbs::kIgnoreEntry, bbs::kLowestPriority}));

  // Without a list only the booted option counts.
  UpdateBbsPriorities(*FindBootOption(2), nullptr, 0);
  EXPECT_EQ(bios_.Priorities(), (std::vector<UINT16>{1, 0, kFree, kNo, bbs::kIgnoreEntry, bbs::kLowestPriority}));
}

TEST_F(BbsPrioritiesTest, OneDeviceFirstAndEveryOtherEnabledDeviceBehind) {
  const BOOT_OPTION_RECORD& disks = *FindBootOption(2);
  ASSERT_EQ(PrioritizeSingleBbsDevice(disks, 1), EFI_SUCCESS);  // disk 0, second in its group
  EXPECT_EQ(bios_.Priorities(), (std::vector<UINT16>{0, 1, 2, kNo, bbs::kIgnoreEntry, bbs::kLowestPriority}));
  EXPECT_EQ(PrioritizeSingleBbsDevice(disks, 2), EFI_INVALID_PARAMETER);
}

TEST_F(BbsPrioritiesTest, BadIndexesAndGroupsNumberNothingOutsideTheTable) {
  // A group that names a device past the table, and an option whose device count overstates
  // its group.
  SetVariable(kLegacyDevOrderName, kLegacyDevOrderGuid, LegacyGroupBytes(bbs::kTypeHardDisk, {0x00C8, 0}));
  FindBootOption(2)->LegacyDevices[0].BbsIndex = 200;
  FindBootOption(3)->LegacyGroupOffset = 4000;  // far past the stored order
  UpdateBbsPriorities(*FindBootOption(2), &order_[1], 3);
  EXPECT_EQ(bios_.Priorities(), (std::vector<UINT16>{0, kFree, kFree, kFree, bbs::kIgnoreEntry, bbs::kLowestPriority}));
}

TEST_F(BbsPrioritiesTest, ALegacyBootSeesThePrioritiesAndTheGroupDecidesWhetherItRuns) {
  EXPECT_TRUE(IsLegacyBootOption(2));
  EXPECT_FALSE(IsLegacyBootOption(1));
  EXPECT_FALSE(IsLegacyBootOption(9));
  EXPECT_TRUE(LegacyGroupEnabled(2));
  EXPECT_FALSE(LegacyGroupEnabled(4));  // its first device is disabled
  UpdateBbsPriorities(*FindBootOption(3), &order_[2], 2);
  EXPECT_EQ(LegacyBootByPath(FindBootOption(3)->DevicePath), EFI_NOT_FOUND);
  ASSERT_EQ(bios_.prioritiesAtBoot.size(), 1u);
  EXPECT_EQ(bios_.prioritiesAtBoot[0][2], 0);
  EXPECT_EQ(bios_.bootedTypes[0], bbs::kTypeCdRom);
  EXPECT_EQ(LegacyBootWithoutDevice(), EFI_NOT_FOUND);
  EXPECT_EQ(bios_.bootedTypes[1], 0);
}

TEST(BbsPrioritiesWithoutModuleTest, NothingHappensWithoutTheLegacyBios) {
  FakeFirmware firmware;
  gLegacyBios = nullptr;
  EXPECT_EQ(LocateLegacyBios(), EFI_NOT_FOUND);
  EXPECT_EQ(LegacyBootWithoutDevice(), EFI_NOT_FOUND);
  ApplyBbsPriorities(1);
  BuildLegacyGroups();
  EXPECT_FALSE(firmware.Variables().Read(u"LegacyDev", kLegacyDevOrderGuid));
}

}  // namespace
