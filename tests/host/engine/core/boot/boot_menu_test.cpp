// The boot menu's entries over the option lists: numbering across legacy groups, names,
// disabled states by attributes and by the edited order, and booting an entry.

#include "engine/core/boot/boot_menu.h"

#include "engine/core/legacy/legacy_device.h"
#include "engine/core/legacy/legacy_groups.h"
#include "tests/host/engine/core/boot/boot_fixture.h"

namespace {

class BootMenuTest : public BootTest {
 protected:
  // Array order: UEFI option 1, legacy option 2 with three devices (BBS 4, 5, 6), UEFI 3.
  void SetUp() override {
    BootTest::SetUp();
    path1_ = AddBoot(1);
    DevicePathBuilder bbs;
    const UINT8 payload[4] = {2, 0, 0, 0};
    bbs.Node(device_path::kBiosBoot, 1, payload, sizeof(payload)).End();
    SetGlobal(u"Boot0002", boot_test::LoadOption(kLoadOptionActive, u"Legacy", bbs.Bytes()));
    path3_ = AddBoot(3);
    ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
    ASSERT_EQ(Numbers(gBootOptions, gBootOptionCount), (std::vector<UINT16>{1, 2, 3}));
    BOOT_OPTION_RECORD& legacy = gBootOptions[1];
    legacy.LegacyDeviceCount = 3;
    legacy.LegacyDevices = PoolAllocZeroArray<LEGACY_DEVICE_ENTRY>(3);
    const char16_t* names[] = {u"SATA disk", u"USB stick", u"Network"};
    for (UINT16 i = 0; i < 3; ++i) {
      legacy.LegacyDevices[i].BbsIndex = static_cast<UINT16>(4 + i);
      memcpy(legacy.LegacyDevices[i].Name, names[i], (std::u16string(names[i]).size() + 1) * 2);
    }
    // The cached legacy order: one group of type 2 holding BBS 4, the free number, 6.
    legacy.LegacyGroupOffset = 0;
    SetLegacyOrder({4, gFreeBootOptionNumber, 6});
  }
  void SetLegacyOrder(std::vector<UINT16> entries) {
    std::vector<UINT8> group(6 + entries.size() * 2);
    const UINT32 type = 2;
    const UINT16 length = static_cast<UINT16>(2 + entries.size() * 2);
    memcpy(group.data(), &type, 4);
    memcpy(group.data() + 4, &length, 2);
    if (!entries.empty()) memcpy(group.data() + 6, entries.data(), entries.size() * 2);
    VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot::kLegacyDevOrder);
    IgnoreStatus(FreePoolAndClear(&entry->Buffer));
    entry->Buffer = PoolAlloc(group.size());
    memcpy(entry->Buffer, group.data(), group.size());
    entry->Size = group.size();
  }
  void Loadable(const std::vector<UINT8>& path) {
    images_.files[DevicePathBytes(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data())).value()] =
        EFI_SUCCESS;
  }
  void TearDown() override {
    FreeBootNowList();
    gEnterSetup = 0;
    gBootMenuChoice = 0;
    BootTest::TearDown();
  }
  std::vector<UINT8> path1_, path3_;
};

std::u16string NameOf(UINTN n) {
  const CHAR16* name = GetBootMenuEntryName(n);
  return name != nullptr ? std::u16string(name) : u"<none>";
}

TEST_F(BootMenuTest, EntriesAreNumberedAcrossLegacyGroups) {
  EXPECT_EQ(CountBootMenuEntries(), 5);
  const std::u16string expected[] = {u"Option Boot0001", u"SATA disk",       u"USB stick",
                                     u"Network",         u"Option Boot0003", u"<none>"};
  for (UINTN n = 0; n < 6; ++n) EXPECT_EQ(NameOf(n), expected[n]) << "entry " << n;
  gBootOptions[2].Attributes |= kLoadOptionHidden;
  EXPECT_EQ(NameOf(4), u"<none>") << "a hidden option keeps its number but has no name";
  ASSERT_EQ(PrepareBootNowList(), EFI_SUCCESS);
  ASSERT_EQ(gBootNowCount, 5u);
  EXPECT_EQ(gBootNowList[2].Number, 2u);
  EXPECT_EQ(std::u16string(gBootNowList[2].Name), u"USB stick");
}

TEST_F(BootMenuTest, DisabledByAttributesOrByTheEditedOrder) {
  gBootOptions[2].Attributes &= ~kLoadOptionActive;
  // The user disabled option 1 in the edited boot order.
  SetCachedOrder(slot::kBootOrder, {2, 3, gFreeBootOptionNumber});
  struct Row {
    UINTN entry;
    BOOLEAN byAttributes, byOrder;
  };
  const Row rows[] = {
      {0, FALSE, TRUE},   // option 1: active, but out of the edited order
      {1, FALSE, FALSE},  // BBS 4: first in its group
      {2, TRUE, TRUE},    // BBS 5: the group holds the free number in its place
      {3, FALSE, FALSE},  // BBS 6
      {4, TRUE, FALSE},   // option 3: inactive, yet in the edited order
      {9, FALSE, FALSE},  // past the last entry
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsBootMenuEntryDisabled(row.entry, OrderCheck::Attributes), row.byAttributes) << "entry " << row.entry;
    EXPECT_EQ(IsBootMenuEntryDisabled(row.entry, OrderCheck::CachedOrder), row.byOrder) << "entry " << row.entry;
  }
  // A malformed group disables all of its devices.
  SetLegacyOrder({});
  VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot::kLegacyDevOrder);
  static_cast<UINT8*>(entry->Buffer)[4] = 0x40;
  EXPECT_TRUE(IsBootMenuEntryDisabled(1, OrderCheck::Attributes));
}

TEST_F(BootMenuTest, TheChoiceBootsFirstThenTheOtherEnabledEntries) {
  Loadable(path1_);
  Loadable(path3_);
  ASSERT_EQ(PrepareBootNowList(), EFI_SUCCESS);
  gEnterSetup = 1;
  BootSelectedMenuEntry();
  EXPECT_TRUE(images_.starts.empty());

  gEnterSetup = 0;
  gBootMenuChoice = 4;
  images_.startResult = EFI_ABORTED;
  BootSelectedMenuEntry();
  ASSERT_EQ(images_.starts.size(), 2u) << "the legacy entries cannot be prioritised without a Legacy BIOS";
  EXPECT_EQ(images_.starts[0].bootCurrent, (std::vector<UINT8>{3, 0}));
  EXPECT_EQ(images_.starts[1].bootCurrent, (std::vector<UINT8>{1, 0}));
  EXPECT_FALSE(Global(u"BootCurrent"));
  EXPECT_TRUE(firmware_.Handles().HandlesWith(kBootMenuLaunchMarkerGuid).empty()) << "the marker goes afterwards";

  EXPECT_EQ(BootMenuEntryByIndex(5), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(BootMenuEntryByIndex(2), EFI_UNSUPPORTED);
}

}  // namespace
