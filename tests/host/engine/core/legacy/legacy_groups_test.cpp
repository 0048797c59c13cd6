// Legacy device groups over the fake firmware: groups claimed by the legacy options of the
// boot order, disabled devices, device names, and the save of the cached order.

#include "engine/core/legacy/legacy_groups.h"

#include "engine/core/util/device_path.h"
#include "tests/host/engine/core/legacy/legacy_fixture.h"

namespace {

constexpr EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE;

class LegacyGroupsTest : public LegacyTest {
 protected:
  // Hard disks 0, 1, 2 and 5, a network card 3 and a CD 4.
  void SetUp() override {
    LegacyTest::SetUp();
    // The table index of a device is its place in this list, and the groups below name devices by
    // that index.
    for (UINT16 type : {bbs::kTypeHardDisk, bbs::kTypeHardDisk, bbs::kTypeHardDisk, bbs::kTypeEmbeddedNetwork,
                        bbs::kTypeCdRom, bbs::kTypeHardDisk}) {
      AddDevice(type);
    }
    InstallLegacyBios();
  }
  std::vector<UINT16> BootOrder() {
    const auto bytes = Variable(u"BootOrder", kGlobal);
    std::vector<UINT16> order(bytes.size() / 2);
    memcpy(order.data(), bytes.data(), bytes.size());
    return order;
  }
  std::vector<UINT8> U16Variable(UINT16 value) { return U16Bytes({value}); }
};

TEST_F(LegacyGroupsTest, EachLegacyOptionClaimsItsOwnGroupInBootOrderOrder) {
  // A high byte of 0xFF marks a device as disabled and keeps its index in the low byte: here 2 and
  // 1 are stored disabled. Device 1 is not in the user's list, so the rebuild must enable it
  // again.
  const auto disks = LegacyGroupBytes(bbs::kTypeHardDisk, {0xFF02, 0, 0xFF01});
  const auto moreDisks = LegacyGroupBytes(bbs::kTypeHardDisk, {5});
  const auto net = LegacyGroupBytes(bbs::kTypeEmbeddedNetwork, {0xFF03});
  const auto cd = LegacyGroupBytes(bbs::kTypeCdRom, {4});
  // Stored in another order than the boot order, so that the rebuild has to move groups and not
  // just copy them.
  SetVariable(kLegacyDevOrderName, kLegacyDevOrderGuid, Concat({cd, net, disks, moreDisks}));
  // Only device 2 was disabled by the user.
  std::vector<UINT8> disabled = *DevicePathBytes(PathOf(2));
  // DevicePathBytes gives the nodes without an end, so the end node is appended to make the stored
  // path complete.
  const UINT8 end[4] = {device_path::kEnd, device_path::kEndEntire, 4, 0};
  disabled.insert(disabled.end(), end, end + 4);
  SetVariable(kDisabledDevsName, kDisabledDevsGuid, disabled);
  AddUefiOption(1);
  AddLegacyOption(2, bbs::kTypeHardDisk);
  AddLegacyOption(3, bbs::kTypeHardDisk);
  AddLegacyOption(5, bbs::kTypeUsb);  // no group of its class
  AddLegacyOption(6, bbs::kTypeEmbeddedNetwork);
  SetVariable(u"BootOrder", kGlobal, U16Bytes({1, 2, 3, 5, 6}));

  BuildLegacyGroups();

  // Option 5 is dropped from the order, as there is no USB group to back it.
  EXPECT_EQ(BootOrder(), (std::vector<UINT16>{1, 2, 3, 6}));
  // Groups in boot-order order; the user's disabled device last; the network card re-enabled;
  // the CD, which no option claims, gone.
  EXPECT_EQ(Variable(kLegacyDevOrderName, kLegacyDevOrderGuid),
            Concat({LegacyGroupBytes(bbs::kTypeHardDisk, {0, 1, 0xFF02}), moreDisks,
                    LegacyGroupBytes(bbs::kTypeEmbeddedNetwork, {3})}));
  const BOOT_OPTION_RECORD& first = *FindBootOption(2);
  EXPECT_EQ(first.LegacyGroupOffset, 0u);
  // The count covers disabled devices too, and BbsIndex holds the plain index: 0xFF02 became 2.
  ASSERT_EQ(first.LegacyDeviceCount, 3);
  EXPECT_EQ(first.LegacyDevices[2].BbsIndex, 2);
  EXPECT_EQ(std::u16string(first.LegacyDevices[0].Name), u"Unknown Unknown");
  // The first group takes 6 + 3 * 2 = 12 bytes, so the second starts at 12; with its 8 bytes the
  // network group starts at 20.
  EXPECT_EQ(FindBootOption(3)->LegacyGroupOffset, disks.size());
  EXPECT_EQ(FindBootOption(6)->LegacyGroupOffset, disks.size() + moreDisks.size());
  EXPECT_EQ(Variable(kLegacyDevName, kLegacyDevOrderGuid), U16Variable(3));
  EXPECT_EQ(Variable(kLegacyGroupName, kLegacyDevOrderGuid), U16Variable(0));
}

TEST_F(LegacyGroupsTest, AMalformedGroupStopsTheRebuildBeforeAnythingIsWritten) {
  // The length of 40 would need 44 bytes with the type in front, and there are 8.
  const auto bad = std::vector<UINT8>{2, 0, 0, 0, 40, 0, 1, 0};  // claims more than it holds
  SetVariable(kLegacyDevOrderName, kLegacyDevOrderGuid, bad);
  AddLegacyOption(2, bbs::kTypeHardDisk);
  SetVariable(u"BootOrder", kGlobal, U16Bytes({2}));
  BuildLegacyGroups();
  EXPECT_EQ(Variable(kLegacyDevOrderName, kLegacyDevOrderGuid), bad);
  EXPECT_EQ(BootOrder(), (std::vector<UINT16>{2}));
  // A rebuild that got past the check would have written this variable, as the tests around this
  // one show.
  EXPECT_FALSE(HasVariable(kLegacyDevName, kLegacyDevOrderGuid));
}

TEST_F(LegacyGroupsTest, WithoutLegacyOptionsTheStoredOrderGoes) {
  SetVariable(kLegacyDevOrderName, kLegacyDevOrderGuid, LegacyGroupBytes(bbs::kTypeHardDisk, {0}));
  AddUefiOption(1);
  SetVariable(u"BootOrder", kGlobal, U16Bytes({1}));
  BuildLegacyGroups();
  EXPECT_FALSE(HasVariable(kLegacyDevOrderName, kLegacyDevOrderGuid));
  EXPECT_EQ(Variable(kLegacyDevName, kLegacyDevOrderGuid), U16Variable(0));
}

TEST_F(LegacyGroupsTest, AnOptionRomDescriptionIsTheNameCutToFiftyCharacters) {
  // Segment and offset form a real-mode address: 0x1000 * 16 + 0x20 = 0x10020, where the loop
  // below places the text.
  bios_.table[0].DescStringSegment = 0x1000;
  bios_.table[0].DescStringOffset = 0x20;
  const std::string text = "Option ROM disk with a description well over fifty characters long";
  // The bound is inclusive to add the zero that ends the string.
  for (size_t i = 0; i <= text.size(); ++i) firmware_.Hardware().SetMmio(0x10020 + i, i < text.size() ? text[i] : 0, 1);
  SetVariable(kLegacyDevOrderName, kLegacyDevOrderGuid, LegacyGroupBytes(bbs::kTypeHardDisk, {0}));
  AddLegacyOption(2, bbs::kTypeHardDisk);
  SetVariable(u"BootOrder", kGlobal, U16Bytes({2}));
  BuildLegacyGroups();
  const BOOT_OPTION_RECORD& record = *FindBootOption(2);
  ASSERT_EQ(record.LegacyDeviceCount, 1);
  // The text has 66 characters; the first 50 end with the word fifty.
  std::u16string expected(text.begin(), text.begin() + 50);
  EXPECT_EQ(std::u16string(record.LegacyDevices[0].Name), expected);
}

TEST_F(LegacyGroupsTest, SavingMarksARemovedDeviceDisabledOnlyInTheStoredOrder) {
  gFreeBootOptionNumber = 0xFFF0;
  AddUefiOption(1);
  AddLegacyOption(2, bbs::kTypeHardDisk, {0, 1, 2}, 0);
  // The CD group lies behind the disks' 6 + 3 * 2 = 12 bytes.
  AddLegacyOption(3, bbs::kTypeCdRom, {4}, 12);
  SetVariable(u"BootOrder", kGlobal, U16Bytes({1, 2, 3}));
  const auto stored = Concat({LegacyGroupBytes(bbs::kTypeHardDisk, {0, 1, 2}), LegacyGroupBytes(bbs::kTypeCdRom, {4})});
  SetVariable(kLegacyDevOrderName, kLegacyDevOrderGuid, stored);
  // The user disabled device 2 in the pages.
  const auto cached =
      Concat({LegacyGroupBytes(bbs::kTypeHardDisk, {0, 1, 0xFFF0}), LegacyGroupBytes(bbs::kTypeCdRom, {4})});
  // The buffer is pool memory that stays with the test, which frees it at the end; the save must
  // leave its content unchanged.
  VALUE_CACHE_ENTRY entry = {PoolAlloc(cached.size()), cached.size()};
  memcpy(entry.Buffer, cached.data(), cached.size());

  ASSERT_EQ(SaveLegacyDevOrder(&entry), EFI_SUCCESS);

  // Device 2 is no longer in the cached group, so the save puts it into the free position with
  // 0xFF in the high byte.
  EXPECT_EQ(Variable(kLegacyDevOrderName, kLegacyDevOrderGuid),
            Concat({LegacyGroupBytes(bbs::kTypeHardDisk, {0, 1, 0xFF02}), LegacyGroupBytes(bbs::kTypeCdRom, {4})}));
  std::vector<UINT8> disabled = *DevicePathBytes(PathOf(2));
  const UINT8 end[4] = {device_path::kEnd, device_path::kEndEntire, 4, 0};
  disabled.insert(disabled.end(), end, end + 4);
  EXPECT_EQ(Variable(kDisabledDevsName, kDisabledDevsGuid), disabled);
  EXPECT_EQ(firmware_.Variables().Read(kDisabledDevsName, kDisabledDevsGuid)->attributes, 3u);
  // The cached order keeps its 0xFFF0: the disabled index goes to the variable alone.
  EXPECT_EQ(std::vector<UINT8>(static_cast<UINT8*>(entry.Buffer), static_cast<UINT8*>(entry.Buffer) + entry.Size),
            cached);

  // A store that refuses the order, or only the disabled devices' paths, fails the save.
  for (UINTN nth : {1u, 2u}) {
    // Write 1 is the order and write 2 the list of paths. Both are still made although the stored
    // order already has 0xFF02 from the first save, otherwise the second case could not fail.
    firmware_.Variables().FailNthWrite(nth, EFI_DEVICE_ERROR);
    EXPECT_EQ(SaveLegacyDevOrder(&entry), EFI_DEVICE_ERROR) << "write " << nth;
  }
  IgnoreStatus(FreePoolAndClear(&entry.Buffer));
  gFreeBootOptionNumber = 0;
}

TEST_F(LegacyGroupsTest, TheEditedOptionIsFoundAgainByItsNumber) {
  gEditedLegacyOption = nullptr;
  AddLegacyOption(2, bbs::kTypeHardDisk, {0});
  // None held: option 0 is asked for, and there is none.
  EXPECT_EQ(RefreshEditedLegacyOption(), nullptr);
  AddUefiOption(0);
  AddLegacyOption(3, bbs::kTypeCdRom, {4});
  // With no option held, number 0 is looked up whatever kind of option carries it; here it is a
  // UEFI one.
  EXPECT_EQ(RefreshEditedLegacyOption(), FindBootOption(0));
  // The index counts legacy options only: 0 is option 2 and 1 is option 3, though option 0 lies
  // between them in the list.
  SelectLegacyOptionByIndex(1);
  ASSERT_EQ(gEditedLegacyOption, FindBootOption(3));
  EXPECT_EQ(RefreshEditedLegacyOption(), FindBootOption(3));
  EXPECT_EQ(gEditedLegacyOption, FindBootOption(3));
  gEditedLegacyOption = nullptr;
}

TEST_F(LegacyGroupsTest, DefaultGroupsFollowTheBootOrder) {
  AddUefiOption(1);
  // The offsets 40 and 50 fit no group, so the right values afterwards must come from the call.
  AddLegacyOption(2, bbs::kTypeHardDisk, {5}, 40);
  AddLegacyOption(3, bbs::kTypeCdRom, {4}, 50);
  SetVariable(u"BootOrder", kGlobal, U16Bytes({1, 2, 3}));
  // Two disk groups compete for option 2. Its record holds device 5, so it takes {5, 0}, and {0,
  // 1} is left unclaimed.
  const auto defaults = Concat({LegacyGroupBytes(bbs::kTypeCdRom, {4}), LegacyGroupBytes(bbs::kTypeHardDisk, {0, 1}),
                                LegacyGroupBytes(bbs::kTypeHardDisk, {5, 0})});
  VALUE_CACHE_ENTRY source = {PoolAlloc(defaults.size()), defaults.size()};
  memcpy(source.Buffer, defaults.data(), defaults.size());
  VALUE_CACHE_ENTRY target = {PoolAlloc(4), 4};

  ASSERT_EQ(ApplyLegacyDevOrderDefaults(&target, source), EFI_SUCCESS);
  auto expected = Concat({LegacyGroupBytes(bbs::kTypeHardDisk, {5, 0}), LegacyGroupBytes(bbs::kTypeCdRom, {4})});
  // The two claimed groups fill 10 + 8 = 18 bytes; the size stays at the defaults' 28, with zeros
  // behind.
  expected.resize(defaults.size());
  ASSERT_EQ(target.Size, defaults.size());
  EXPECT_EQ(std::vector<UINT8>(static_cast<UINT8*>(target.Buffer), static_cast<UINT8*>(target.Buffer) + target.Size),
            expected);
  EXPECT_EQ(FindBootOption(2)->LegacyGroupOffset, 0u);
  EXPECT_EQ(FindBootOption(3)->LegacyGroupOffset, 10u);
  IgnoreStatus(FreePoolAndClear(&source.Buffer));
  IgnoreStatus(FreePoolAndClear(&target.Buffer));
}

TEST_F(LegacyGroupsTest, AStoredDefaultOrderTakesTheCurrentGroupLayout) {
  const auto current = Concat({LegacyGroupBytes(bbs::kTypeHardDisk, {0, 1}), LegacyGroupBytes(bbs::kTypeCdRom, {4})});
  SetVariable(kLegacyDevOrderName, kLegacyDevOrderGuid, current);
  struct Case {
    const char* what;
    std::vector<UINT8> defaults;
    std::vector<UINT8> result;  // empty: none
  };
  // The current order has 10 + 8 = 18 bytes, and a default of another size is refused. The second
  // and fourth cases also have 18 bytes, so their size cannot decide the result, but their groups
  // do: one lacks a CD group, the other has a group whose length of 0 does not even cover the
  // length field.
  const Case cases[] = {
      {"reordered", Concat({LegacyGroupBytes(bbs::kTypeCdRom, {4}), LegacyGroupBytes(bbs::kTypeHardDisk, {1, 0})}),
       Concat({LegacyGroupBytes(bbs::kTypeHardDisk, {1, 0}), LegacyGroupBytes(bbs::kTypeCdRom, {4})})},
      {"a class missing keeps the current order",
       Concat({LegacyGroupBytes(bbs::kTypeHardDisk, {1, 0, 5}), LegacyGroupBytes(bbs::kTypeFloppy, {})}), current},
      {"another size", LegacyGroupBytes(bbs::kTypeHardDisk, {1, 0}), {}},
      {"malformed",
       Concat({LegacyGroupBytes(bbs::kTypeCdRom, {4}), std::vector<UINT8>{2, 0, 0, 0, 0, 0, 1, 0, 0, 0}}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* converted = static_cast<UINT8*>(ConvertLegacyDevOrderDefaults(c.defaults.data(), c.defaults.size()));
    if (c.result.empty()) {
      EXPECT_EQ(converted, nullptr);
      continue;
    }
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(std::vector<UINT8>(converted, converted + c.result.size()), c.result);
    IgnoreStatus(FreePoolAndClear(&converted));
  }
}

TEST_F(LegacyGroupsTest, AnOptionWithADevicePathBelongsToThatDevice) {
  BOOT_OPTION_RECORD& record = AddLegacyOption(2, bbs::kTypeHardDisk);
  // With nothing behind the BBS path there is no device to compare, so the class alone decides.
  EXPECT_TRUE(IsLegacyOptionForDevice(record, bbs::kTypeHardDisk, bios_.table[0].DeviceHandle()));  // BBS path only

  // The option records device 1's path behind its BBS path.
  const auto bbsPath = std::vector<UINT8>(reinterpret_cast<UINT8*>(record.DevicePath),
                                          reinterpret_cast<UINT8*>(record.DevicePath) + record.DevicePathSize);
  std::vector<UINT8> own = *DevicePathBytes(PathOf(1));
  const UINT8 end[4] = {device_path::kEnd, device_path::kEndEntire, 4, 0};
  own.insert(own.end(), end, end + 4);
  // Two complete paths, each with its own end node, one behind the other; the DevicePathSize set
  // below covers both.
  const auto list = Concat({bbsPath, own});
  // The old path is freed before it is replaced, because the record owns its path.
  IgnoreStatus(FreePoolAndClear(&record.DevicePath));
  record.DevicePath = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(PoolAlloc(list.size()));
  memcpy(record.DevicePath, list.data(), list.size());
  record.DevicePathSize = static_cast<UINT16>(list.size());

  EXPECT_TRUE(IsLegacyOptionForDevice(record, bbs::kTypeHardDisk, bios_.table[1].DeviceHandle()));
  // Another device's path: the recorded path's first node (hardware, type 1) is neither class.
  EXPECT_FALSE(IsLegacyOptionForDevice(record, bbs::kTypeHardDisk, bios_.table[0].DeviceHandle()));
  EXPECT_TRUE(IsLegacyOptionForDevice(record, bbs::kTypeFloppy, bios_.table[0].DeviceHandle()));
  EXPECT_TRUE(IsLegacyOptionForDevice(record, bbs::kTypeHardDisk, nullptr));  // a device without a path
}

}  // namespace
