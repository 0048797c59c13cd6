// The boot and reset hooks' handlers over the fake firmware: the drive clean-up before a reset,
// the legacy region's MTRRs, the tables copied for a legacy OS, the console-ready signal, the
// further devices of a legacy option, and a reset another driver asked for.

#include "engine/core/handlers/boot_handlers.h"

#include <string.h>

#include <deque>
#include <vector>

#include "engine/core/post/post_variables.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "platform/uefi/file.h"
#include "platform/uefi/simple_text.h"
#include "tests/host/engine/core/legacy/legacy_fixture.h"

namespace {

// A drive record of the bus driver: IDENTIFY data at byte 35 and its list link at byte 920.
struct FakeDrive {
  UINT8 bytes[kIdeAhciLinkOffset + sizeof(IDE_AHCI_LINK)] = {};
  void SetWord(UINTN word, UINT16 value) { memcpy(bytes + kIdeAhciIdentifyOffset + 2 * word, &value, 2); }
  IDE_AHCI_LINK* Link() { return reinterpret_cast<IDE_AHCI_LINK*>(bytes + kIdeAhciLinkOffset); }
};

struct FakeIdeBus {
  IDE_AHCI_BUS_PROTOCOL protocol{};
  static inline std::vector<std::pair<void*, ATA_COMMAND_BLOCK>> commands;
  static EFI_STATUS EFIAPI PassThrough(void* device, ATA_COMMAND_BLOCK* command) {
    commands.emplace_back(device, *command);
    return EFI_DEVICE_ERROR;  // refused: the walk goes on
  }
};

class BootHandlersTest : public LegacyTest {
 protected:
  void SetUp() override {
    LegacyTest::SetUp();
    FakeIdeBus::commands.clear();
    gLegacyRsdpCopy = nullptr;
  }
};

TEST_F(BootHandlersTest, OnlySecuredUnlockedDrivesStopPreservingSettingsBeforeAReset) {
  struct Case {
    UINT16 capabilities, features, security;
    bool sent;
  };
  const Case cases[] = {
      {0x0106, 0x0040, 0x0002, true},   // secured, unlocked
      {0x0106, 0x0040, 0x0006, false},  // locked
      {0x0106, 0x0040, 0x0000, false},  // not secured
      {0x0106, 0x0000, 0x0002, false},  // no settings preservation
      {0xFFFF, 0x0040, 0x0002, false},  // not a SATA drive
      {0x0106, 0x0040, 0x0002, true},
  };
  std::vector<FakeDrive> drives(std::size(cases));
  FakeIdeBus bus;
  bus.protocol.AtaPassThrough = FakeIdeBus::PassThrough;
  for (size_t i = 0; i < drives.size(); ++i) {
    drives[i].SetWord(76, cases[i].capabilities);
    drives[i].SetWord(78, cases[i].features);
    drives[i].SetWord(128, cases[i].security);
    drives[i].Link()->Next = i + 1 < drives.size() ? drives[i + 1].Link() : nullptr;
  }
  bus.protocol.Devices = drives[0].Link();
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &IDE_AHCI_BUS_PROTOCOL::kGuid, &bus.protocol), EFI_SUCCESS);

  PreserveAtaSettingsBeforeReset();
  ASSERT_EQ(FakeIdeBus::commands.size(), 2u);
  EXPECT_EQ(FakeIdeBus::commands[0].first, drives[0].bytes);
  EXPECT_EQ(FakeIdeBus::commands[1].first, drives[5].bytes);
  const ATA_COMMAND_BLOCK& sent = FakeIdeBus::commands[0].second;
  EXPECT_EQ(sent.Command, 0xEF);
  EXPECT_EQ(sent.Features, 0x90);
  EXPECT_EQ(sent.SectorCount, 6);
}

// Copies into a buffer that stands for the legacy region.
struct FakeRegionCopier {
  LEGACY_REGION_COPY_PROTOCOL protocol{};
  static inline std::vector<std::vector<UINT8>> copies;
  static inline UINT8 region[256];
  static EFI_STATUS EFIAPI Copy(const void* table, UINTN alignment, UINTN length, void** address) {
    const size_t at = copies.size() * 64;
    memcpy(region + at, table, length);
    copies.emplace_back(static_cast<const UINT8*>(table), static_cast<const UINT8*>(table) + length);
    if (address != nullptr) *address = region + at;
    return alignment == 16 ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
  }
};

TEST_F(BootHandlersTest, TheTablesGoIntoTheLegacyRegionAndTheRsdpCopyIsClearedForALegacyBoot) {
  constexpr EFI_GUID kAcpi20 = {0x8868E871, 0xE4F1, 0x11D3, {0xBC, 0x22, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};
  constexpr EFI_GUID kSmbios = {0xEB9D2D31, 0x2D88, 0x11D3, {0x9A, 0x16, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
  UINT8 rsdp[36];
  UINT8 smbios[31];
  memset(rsdp, 0xA5, sizeof(rsdp));
  memset(smbios, 0x5A, sizeof(smbios));
  ASSERT_EQ(gBS->InstallConfigurationTable(&kAcpi20, rsdp), EFI_SUCCESS);
  ASSERT_EQ(gBS->InstallConfigurationTable(&kSmbios, smbios), EFI_SUCCESS);
  FakeRegionCopier copier;
  FakeRegionCopier::copies.clear();
  copier.protocol.CopyTable = FakeRegionCopier::Copy;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &LEGACY_REGION_COPY_PROTOCOL::kGuid, &copier.protocol),
            EFI_SUCCESS);

  // "Exitflag" says not to.
  firmware_.Variables().Write(u"Exitflag", LEGACY_REGION_COPY_PROTOCOL::kGuid, 3, {1});
  ExportAcpiSmbiosPointers();
  EXPECT_TRUE(FakeRegionCopier::copies.empty());
  firmware_.Variables().Erase(u"Exitflag", LEGACY_REGION_COPY_PROTOCOL::kGuid);

  ExportAcpiSmbiosPointers();
  ASSERT_EQ(FakeRegionCopier::copies.size(), 3u);
  EXPECT_EQ(FakeRegionCopier::copies[0], std::vector<UINT8>(rsdp, rsdp + 36));
  EXPECT_EQ(FakeRegionCopier::copies[1], (std::vector<UINT8>{'I', 'F', 'E', '$', 0}));
  EXPECT_EQ(FakeRegionCopier::copies[2], std::vector<UINT8>(smbios, smbios + 31));
  EXPECT_EQ(gLegacyRsdpCopy, FakeRegionCopier::region);

  // With compatibility support on, the copy goes with the E and F segments open for writes.
  std::vector<UINT8> setup(kSetupVariableSize, 0);
  setup[425] = 1;
  firmware_.Variables().Write(u"Setup", kSetupVariableGuid, 7, setup);
  FakeHardware& hardware = firmware_.Hardware();
  hardware.SetMsr(0xC0010010, 0x0000000000000F00);
  for (UINT32 mtrr : {0x26C, 0x26D, 0x26E, 0x26F}) hardware.SetMsr(mtrr, 0x0505050505050505ull + mtrr);
  hardware.ClearAccesses();
  ClearLegacyRegionBeforeBoot();
  EXPECT_EQ(std::vector<UINT8>(FakeRegionCopier::region, FakeRegionCopier::region + 36), std::vector<UINT8>(36, 0));
  EXPECT_EQ(FakeRegionCopier::region[64], 'I');  // only the RSDP copy is cleared
  const auto writes = hardware.Writes(FakeHardware::Space::Msr);
  ASSERT_EQ(writes.size(), 12u);
  EXPECT_EQ(writes[0].value, 0x00000000000C0F00u);  // DRAM bits visible and writable
  EXPECT_EQ(writes[1].address, 0x26Eu);
  EXPECT_EQ(writes[1].value, 0x1818181818181818u);
  EXPECT_EQ(writes[5].value, 0x0000000000000F00u);
  for (UINT32 mtrr : {0x26C, 0x26D, 0x26E, 0x26F}) EXPECT_EQ(hardware.Msr(mtrr), 0x0505050505050505ull + mtrr);
  EXPECT_EQ(hardware.Msr(0xC0010010), 0x0000000000000F00u);

  // Off: nothing is touched.
  setup[425] = 2;
  firmware_.Variables().Write(u"Setup", kSetupVariableGuid, 7, setup);
  hardware.ClearAccesses();
  ClearLegacyRegionBeforeBoot();
  EXPECT_TRUE(hardware.Writes(FakeHardware::Space::Msr).empty());
}

int gConsoleReadySignals = 0;
void EFIAPI CountConsoleReady(EFI_EVENT, void*) { ++gConsoleReadySignals; }

TEST_F(BootHandlersTest, TheConsoleReadyGroupIsSignalledOnceConsoleInputExists) {
  gConsoleReadySignals = 0;
  EFI_EVENT listener = nullptr;
  ASSERT_EQ(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountConsoleReady, nullptr, &kConsoleReadyEventGroup,
                               &listener),
            EFI_SUCCESS);
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* conIn = gST->ConIn;
  gST->ConIn = nullptr;
  SignalConsoleReadyGroup();
  EXPECT_EQ(gConsoleReadySignals, 0);
  gST->ConIn = conIn;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &EFI_SIMPLE_TEXT_INPUT_PROTOCOL::kGuid, conIn), EFI_SUCCESS);
  EXPECT_EQ(gConsoleReadySignals, 1);
  handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &EFI_SIMPLE_TEXT_INPUT_PROTOCOL::kGuid, conIn), EFI_SUCCESS);
  EXPECT_EQ(gConsoleReadySignals, 1);
  SignalConsoleReadyGroup();  // with console input at once
  EXPECT_EQ(gConsoleReadySignals, 2);
  IgnoreStatus(gBS->CloseEvent(listener));
}

TEST_F(BootHandlersTest, ARequestedResetHappensOnceAndTheFlagIsCleared) {
  RESET_REQUEST_PROTOCOL request = {0, 0};
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &RESET_REQUEST_PROTOCOL::kGuid, &request), EFI_SUCCESS);
  ResetIfRequested();
  EXPECT_TRUE(firmware_.Control().Resets().empty());
  request.ResetNeeded = 1;
  request.ResetType = EfiResetCold;
  ResetIfRequested();
  ASSERT_EQ(firmware_.Control().Resets().size(), 1u);
  EXPECT_EQ(firmware_.Control().Resets()[0].type, EfiResetCold);
  EXPECT_EQ(request.ResetNeeded, 0);
}

TEST_F(BootHandlersTest, ALegacyOptionIsBootedAgainForEachFurtherDevice) {
  for (int i = 0; i < 3; ++i) AddDevice(bbs::kTypeHardDisk);
  InstallLegacyBios();
  AddLegacyOption(2, bbs::kTypeHardDisk, {0, 1, 2});
  AddLegacyOption(3, bbs::kTypeHardDisk, {0});
  firmware_.Variables().Write(u"BootCurrent", EFI_GLOBAL_VARIABLE, 6, U16Bytes({3}));
  RetryLegacyBootOtherDevices();
  EXPECT_TRUE(bios_.bootedTypes.empty());
  firmware_.Variables().Write(u"BootCurrent", EFI_GLOBAL_VARIABLE, 6, U16Bytes({2}));
  RetryLegacyBootOtherDevices();
  EXPECT_EQ(bios_.bootedTypes, (std::vector<UINT16>{bbs::kTypeHardDisk, bbs::kTypeHardDisk}));
}

struct FakeExtensions {
  static inline std::vector<int> calls;
  static EFI_STATUS EFIAPI Before() {
    calls.push_back(0);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI After() {
    calls.push_back(1);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetupEntry() {
    calls.push_back(2);
    return EFI_SUCCESS;
  }
  static BOOLEAN EFIAPI Launch() {
    calls.push_back(3);
    return TRUE;
  }
  static EFI_STATUS EFIAPI Record(UINT8* record) {
    calls.push_back(4);
    record[0] = 0;  // nothing to launch
    return EFI_SUCCESS;
  }
};

TEST_F(BootHandlersTest, TheExtensionsAreCalledWhereThereAreAny) {
  FakeExtensions::calls.clear();
  BootExtensionBeforeEfiBoot();
  CallSetupEntryExtension();
  LaunchBootmgfwFile();
  EXPECT_TRUE(FakeExtensions::calls.empty());
  BOOT_EXTENSION_PROTOCOL boot = {FakeExtensions::Before, FakeExtensions::After};
  SETUP_ENTRY_EXTENSION_PROTOCOL setup = {nullptr, FakeExtensions::SetupEntry, FakeExtensions::Launch,
                                          FakeExtensions::Record};
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &BOOT_EXTENSION_PROTOCOL::kGuid, &boot), EFI_SUCCESS);
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &SETUP_ENTRY_EXTENSION_PROTOCOL::kGuid, &setup), EFI_SUCCESS);
  BootExtensionBeforeEfiBoot();
  BootExtensionAfterEfiBoot();
  CallSetupEntryExtension();
  LaunchBootmgfwFile();  // the record does not ask for a launch: the second question is not asked
  EXPECT_EQ(FakeExtensions::calls, (std::vector<int>{0, 1, 2, 4}));
}

// A volume that holds one file (or none), on a disk that is removable or fixed.
struct FakeVolume {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL fileSystem{};
  EFI_FILE_PROTOCOL root{};
  EFI_FILE_PROTOCOL file{};
  EFI_BLOCK_IO_MEDIA media{};
  EFI_BLOCK_IO_PROTOCOL blockIo{};
  DevicePathBuilder path;
  std::u16string holds;
  static inline std::vector<std::u16string> opened;

  static FakeVolume* Of(EFI_FILE_PROTOCOL* root) {
    return reinterpret_cast<FakeVolume*>(reinterpret_cast<UINT8*>(root) - offsetof(FakeVolume, root));
  }
  static EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
    *root = &reinterpret_cast<FakeVolume*>(self)->root;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** handle, const CHAR16* name, UINT64,
                                UINT64) {
    FakeVolume* volume = Of(self);
    opened.emplace_back(name);
    if (volume->holds != name) return EFI_NOT_FOUND;
    *handle = &volume->file;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Close(EFI_FILE_PROTOCOL*) { return EFI_SUCCESS; }

  void Install(FakeFirmware& firmware, UINT8 index, bool removable, std::u16string name) {
    fileSystem.OpenVolume = OpenVolume;
    root.Open = Open;
    root.Close = Close;
    file.Close = Close;
    media.RemovableMedia = removable;
    media.MediaPresent = TRUE;
    blockIo.Media = &media;
    holds = std::move(name);
    const UINT8 pci[2] = {0, index};
    path.Node(device_path::kHardware, 1, pci, sizeof(pci)).End();
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(firmware.Handles().InstallMultiple(&handle, {{&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &fileSystem},
                                                           {&EFI_BLOCK_IO_PROTOCOL::kGuid, &blockIo},
                                                           {&EFI_DEVICE_PATH_PROTOCOL::kGuid, path.Data()}}),
              EFI_SUCCESS);
  }
};

struct BootManagerExtension {
  static inline std::u16string folder;
  static EFI_STATUS EFIAPI Record(UINT8* record) {
    record[0] = 1;
    memcpy(record + 2, folder.data(), folder.size() * 2);
    return EFI_SUCCESS;
  }
  static BOOLEAN EFIAPI Launch() { return TRUE; }
};

std::vector<std::vector<UINT8>> gLoadedPaths;
int gStarted = 0;
EFI_STATUS EFIAPI LoadFile(BOOLEAN bootPolicy, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL* path, void*, UINTN,
                           EFI_HANDLE* image) {
  EXPECT_TRUE(bootPolicy);
  gLoadedPaths.push_back(DevicePathBytes(path).value_or(std::vector<UINT8>{}));
  *image = reinterpret_cast<EFI_HANDLE>(0x1234);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI StartFile(EFI_HANDLE, UINTN*, CHAR16**) {
  ++gStarted;
  return EFI_SUCCESS;
}

TEST_F(BootHandlersTest, TheBootManagerStartsFromEachFixedDiskThatHoldsIt) {
  const std::u16string file = u"EFI\\Vendor\\Boot\\bootmgfw.efi";
  FakeVolume::opened.clear();
  std::deque<FakeVolume> volumes(3);
  volumes[0].Install(firmware_, 1, true, file);  // a stick: never
  volumes[1].Install(firmware_, 2, false, u"");  // a fixed disk without it
  volumes[2].Install(firmware_, 3, false, file);
  BootManagerExtension::folder = u"Vendor";
  SETUP_ENTRY_EXTENSION_PROTOCOL extension = {nullptr, nullptr, BootManagerExtension::Launch,
                                              BootManagerExtension::Record};
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &SETUP_ENTRY_EXTENSION_PROTOCOL::kGuid, &extension),
            EFI_SUCCESS);
  gLoadedPaths.clear();
  gStarted = 0;
  gBS->LoadImage = LoadFile;
  gBS->StartImage = StartFile;

  LaunchBootmgfwFile();
  EXPECT_EQ(FakeVolume::opened, (std::vector<std::u16string>{file, file}));
  ASSERT_EQ(gLoadedPaths.size(), 1u);
  const auto prefix = *DevicePathBytes(volumes[2].path.Data());
  ASSERT_GT(gLoadedPaths[0].size(), prefix.size());
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), gLoadedPaths[0].begin()));
  EXPECT_EQ(gStarted, 1);
}

}  // namespace
