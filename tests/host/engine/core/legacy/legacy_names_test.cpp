// Where a legacy device is attached, from the messaging nodes of its path, and the name made
// of that place and its class.

#include <string>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/legacy/legacy_groups.h"
#include "string_ids.h"
#include "tests/fake/string_package.h"
#include "tests/host/engine/core/legacy/legacy_fixture.h"

namespace {

constexpr EFI_GUID kEngineStringsGuid = {0x5EC0, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

class LegacyNamesTest : public LegacyTest {
 protected:
  void SetUp() override {
    LegacyTest::SetUp();
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
    gCurrentLanguage[0] = 0;
    StringPackage strings;
    strings.language = "en-US";
    strings.languageName = 1;
    strings.strings = {{1, u"English"},
                       {Str::LegacyTypeHardDisk, u"HDD"},
                       {Str::LegacyPrimarySlave, u"Primary Slave"},
                       {Str::LegacySataPort, u"SATA %d"},
                       {Str::LegacyUsbPort, u"USB %d"},
                       {Str::LegacyUsbMassStorage, u"USB %xh - Mass Storage Device"},
                       {Str::LegacyUsbSata, u"USB SATA Device %d"},
                       {Str::LegacyScsi, u"SCSI %d LUN %d"},
                       {Str::LegacyMac, u"Mac: %a"},
                       {Str::LegacyInfiniBand, u"InfiniBand Device %ld"}};
    const auto list = WritePackageList(kEngineStringsGuid, {WriteStringPackage(strings)});
    auto* database = firmware_.HiiDatabase().Protocol();
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
  }
  void TearDown() override {
    gEngineHiiHandle = nullptr;
    LegacyTest::TearDown();
  }

  EFI_HANDLE HandleWith(DevicePathBuilder& path) {
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(firmware_.Handles().InstallProtocol(&handle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path.Data()), EFI_SUCCESS);
    return handle;
  }
  std::u16string Describe(EFI_HANDLE handle, UINT16 bbsIndex = 1, std::span<const HDD_INFO> hdd = {}) {
    CHAR16* text = DescribeLegacyDevice(handle, bbsIndex, hdd);
    if (text == nullptr) return u"<none>";
    std::u16string result(text);
    IgnoreStatus(FreePoolAndClear(&text));
    return result;
  }
};

TEST_F(LegacyNamesTest, TheNodeNearestTheDeviceNamesWhereItIsAttached) {
  const UINT8 pci[2] = {0, 0x1F};
  const UINT8 atapiSlave[4] = {0, 1, 0, 0};  // primary, slave, LUN
  const UINT8 usbPort3[2] = {3, 0};
  const UINT8 usbClass[7] = {0, 0, 0, 0, 8, 6, 0x50};  // vendor, product, mass storage
  const UINT8 sataPort2[6] = {2, 0, 0xFF, 0xFF, 0, 0};
  const UINT8 scsi[4] = {1, 0, 2, 0};
  UINT8 mac[33] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
  mac[32] = 1;
  // Resource flags, port GID, service id, target port id 7, device id 5.
  UINT8 infiniBand[44] = {};
  infiniBand[28] = 7;
  infiniBand[36] = 5;
  struct Case {
    const char* what;
    std::vector<std::pair<UINT8, std::vector<UINT8>>> nodes;  // messaging subtype, payload
    std::u16string text;
  };
  const Case cases[] = {
      {"an ATAPI slave", {{1, {atapiSlave, atapiSlave + 4}}}, u"Primary Slave"},
      {"a USB port", {{5, {usbPort3, usbPort3 + 2}}}, u"USB 3"},
      {"the class behind the port wins",
       {{5, {usbPort3, usbPort3 + 2}}, {15, {usbClass, usbClass + 7}}},
       u"USB 8h - Mass Storage Device"},
      {"a SATA port", {{18, {sataPort2, sataPort2 + 6}}}, u"USB SATA Device 2"},
      {"a SCSI target", {{2, {scsi, scsi + 4}}}, u"SCSI 1 LUN 2"},
      {"a MAC address", {{11, {mac, mac + 33}}}, u"Mac: 525400123456"},
      {"an InfiniBand device", {{9, {infiniBand, infiniBand + 44}}}, u"InfiniBand Device 5"},
      {"no messaging node", {}, u"<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevicePathBuilder path;
    path.Node(device_path::kHardware, 1, pci, sizeof(pci));
    for (const auto& [subtype, payload] : c.nodes)
      path.Node(device_path::kMessaging, subtype, payload.data(), payload.size());
    path.End();
    EXPECT_EQ(Describe(HandleWith(path)), c.text);
  }
  EXPECT_EQ(Describe(nullptr), u"<none>");
}

TEST_F(LegacyNamesTest, ASataCapableDriveIsNamedByItsChannel) {
  const UINT8 atapiSlave[4] = {0, 1, 0, 0};
  DevicePathBuilder path;
  path.Node(device_path::kMessaging, 1, atapiSlave, sizeof(atapiSlave)).End();
  const EFI_HANDLE handle = HandleWith(path);
  std::vector<HDD_INFO> hdd(1);
  memset(&hdd[0], 0, sizeof(HDD_INFO));
  hdd[0].IdentifyDrive[1][76] = 0x0006;  // the slave of channel 0: BBS index 2
  EXPECT_EQ(Describe(handle, 2, hdd), u"SATA 1");
  hdd[0].IdentifyDrive[1][76] = 0xFFFF;  // no SATA capabilities
  EXPECT_EQ(Describe(handle, 2, hdd), u"Primary Slave");
}

TEST_F(LegacyNamesTest, ADeviceWithoutDescriptionIsNamedByPlaceAndClass) {
  const UINT8 atapiSlave[4] = {0, 1, 0, 0};
  const UINT16 disk = AddDevice(bbs::kTypeHardDisk);
  DevicePathBuilder path;
  path.Node(device_path::kMessaging, 1, atapiSlave, sizeof(atapiSlave)).End();
  const EFI_HANDLE handle = HandleWith(path);
  const UINT64 value = reinterpret_cast<UINTN>(handle);
  bios_.table[disk].IBV1 = static_cast<UINT32>(value);
  bios_.table[disk].IBV2 = static_cast<UINT32>(value >> 32);
  InstallLegacyBios();
  SetVariable(kLegacyDevOrderName, kLegacyDevOrderGuid, LegacyGroupBytes(bbs::kTypeHardDisk, {disk}));
  AddLegacyOption(2, bbs::kTypeHardDisk);
  SetVariable(u"BootOrder", EFI_GLOBAL_VARIABLE, U16Bytes({2}));
  BuildLegacyGroups();
  ASSERT_EQ(FindBootOption(2)->LegacyDeviceCount, 1);
  EXPECT_EQ(std::u16string(FindBootOption(2)->LegacyDevices[0].Name), u"Primary Slave HDD");
}

}  // namespace
