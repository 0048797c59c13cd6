#include "engine/core/handlers/boot_handlers.h"

#include <string.h>

#include "engine/core/boot/launch.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/events.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/platform_lookup.h"
#include "engine/core/util/variables.h"
#include "platform/base/owners.h"
#include "platform/hardware/hardware.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "platform/uefi/file.h"
#include "platform/uefi/simple_text.h"

void* gLegacyRsdpCopy = nullptr;

namespace {

constexpr EFI_GUID kAcpi20TableGuid = {0x8868E871, 0xE4F1, 0x11D3, {0xBC, 0x22, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};
constexpr EFI_GUID kAcpi10TableGuid = {0xEB9D2D30, 0x2D88, 0x11D3, {0x9A, 0x16, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
constexpr EFI_GUID kSmbiosTableGuid = {0xEB9D2D31, 0x2D88, 0x11D3, {0x9A, 0x16, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
constexpr const CHAR16* kExitFlagName = u"Exitflag";

constexpr UINTN kRsdpSize = 36;
constexpr UINTN kSmbiosEntryPointSize = 31;
constexpr UINTN kLegacyTableAlignment = 16;
constexpr UINT8 kIfeRecord[5] = {'I', 'F', 'E', '$', 0};

// Byte 425 of "Setup": 1 when compatibility support is on.
constexpr UINTN kSetupCsmOffset = 425;

// IDENTIFY words of the drive-settings clean-up.
constexpr UINTN kSataCapabilitiesWord = 76;
constexpr UINTN kSataFeaturesSupportedWord = 78;
constexpr UINTN kSecurityStatusWord = 128;
constexpr UINT16 kSoftwareSettingsPreservationSupported = 1 << 6;
constexpr UINT16 kSecurityEnabled = 1 << 1;
constexpr UINT16 kSecurityLocked = 1 << 2;
constexpr UINT8 kAtaSetFeatures = 0xEF;
constexpr UINT8 kDisableSataFeature = 0x90;
constexpr UINT16 kSoftwareSettingsPreservation = 6;

// The AMD system configuration register and the 4-KiB fixed-range MTRRs of the E and F
// segments, in the order they are saved.
constexpr UINT32 kSysCfgMsr = 0xC0010010;
constexpr UINT64 kSysCfgMtrrFixDramEnable = UINT64{1} << 18;
constexpr UINT64 kSysCfgMtrrFixDramModEnable = UINT64{1} << 19;
constexpr UINT32 kLegacyRegionMtrrs[] = {0x26E, 0x26F, 0x26C, 0x26D};
constexpr UINT64 kAllRangesToDram = 0x1818181818181818;
UINT64 gSavedLegacyMtrrs[4] = {};

bool gConsoleReadySignalled = false;

UINT16 IdentifyWord(const UINT8* device, UINTN word) {
  UINT16 value;
  memcpy(&value, device + kIdeAhciIdentifyOffset + 2 * word, sizeof(value));
  return value;
}

void PreserveAtaSettingsOnBus(IDE_AHCI_BUS_PROTOCOL* bus) {
  for (IDE_AHCI_LINK* link = bus->Devices; link != nullptr; link = link->Next) {
    auto* device = reinterpret_cast<UINT8*>(link) - kIdeAhciLinkOffset;
    if (IdentifyWord(device, kSataCapabilitiesWord) == 0xFFFF ||
        (IdentifyWord(device, kSataFeaturesSupportedWord) & kSoftwareSettingsPreservationSupported) == 0) {
      continue;
    }
    const UINT16 security = IdentifyWord(device, kSecurityStatusWord);
    if ((security & kSecurityEnabled) == 0 || (security & kSecurityLocked) != 0) continue;
    ATA_COMMAND_BLOCK command = {};
    command.Features = kDisableSataFeature;
    command.SectorCount = kSoftwareSettingsPreservation;
    command.Command = kAtaSetFeatures;
    // The drive may refuse; the others are still asked.
    IgnoreStatus(bus->AtaPassThrough(device, &command));
  }
}

bool CompatibilitySupportOn() {
  UINT8 setup[kSetupVariableSize];
  UINTN size = sizeof(setup);
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(kSetupName, &kSetupVariableGuid, &attributes, &size, setup))) return false;
  return size > kSetupCsmOffset && setup[kSetupCsmOffset] == 1;
}

void EFIAPI IgnoreEvent(EFI_EVENT, void*) {}

void EFIAPI WaitConOutThenSignal(EFI_EVENT event, void*);

void SignalGroupNow() {
  EFI_EVENT event = nullptr;
  if (EFI_ERROR(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, IgnoreEvent, nullptr, &kConsoleReadyEventGroup,
                                   &event))) {
    return;
  }
  IgnoreStatus(gBS->SignalEvent(event));
  IgnoreStatus(gBS->CloseEvent(event));
}

void EFIAPI WaitConOutThenSignal(EFI_EVENT event, void*) {
  if (gConsoleReadySignalled) return;
  if (gST->ConIn != nullptr) {
    SignalGroupNow();
    gConsoleReadySignalled = true;
    if (event != nullptr) IgnoreStatus(gBS->CloseEvent(event));
    return;
  }
  if (event != nullptr) return;  // still waiting for the console
  EFI_EVENT notify = nullptr;
  if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, WaitConOutThenSignal, nullptr, &notify))) return;
  void* registration = nullptr;
  if (EFI_ERROR(gBS->RegisterProtocolNotify(&EFI_SIMPLE_TEXT_INPUT_PROTOCOL::kGuid, notify, &registration))) {
    IgnoreStatus(gBS->CloseEvent(notify));
  }
}

// Loads and starts the file from a fixed disk's file system when it is there.
void StartFromFixedDisk(EFI_HANDLE handle, const CHAR16* path) {
  auto* blockIo = HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(handle);
  if (blockIo == nullptr || blockIo->Media == nullptr || blockIo->Media->RemovableMedia) return;
  auto* fileSystem = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(handle);
  if (fileSystem == nullptr) return;
  {
    FileOwner root;
    if (EFI_ERROR(fileSystem->OpenVolume(fileSystem, root.Out()))) return;
    FileOwner file;
    if (EFI_ERROR(root->Open(root.Get(), file.Out(), path, EFI_FILE_MODE_READ, 0))) return;
  }
  EFI_DEVICE_PATH_PROTOCOL* filePath = DevPathForFile(handle, path);
  if (filePath == nullptr) return;
  EFI_HANDLE image = nullptr;
  const EFI_STATUS loaded = gBS->LoadImage(TRUE, gImageHandle, filePath, nullptr, 0, &image);
  IgnoreStatus(FreePoolAndClear(&filePath));
  if (EFI_ERROR(loaded)) return;
  IgnoreStatus(SignalProtocolEvent(&kBeforeImageStartSignal));
  IgnoreStatus(gBS->StartImage(image, nullptr, nullptr));
}

}  // namespace

void PreserveAtaSettingsBeforeReset() {
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &IDE_AHCI_BUS_PROTOCOL::kGuid, nullptr, &count, &handles))) return;
  for (UINTN i = 0; i < count; ++i) {
    if (auto* bus = HandleProtocol<IDE_AHCI_BUS_PROTOCOL>(handles[i])) PreserveAtaSettingsOnBus(bus);
  }
  IgnoreStatus(gBS->FreePool(handles));
}

void LegacyRegionMtrrSaveRestore(bool save) {
  const UINT64 sysCfg = ReadMsr(kSysCfgMsr);
  WriteMsr(kSysCfgMsr, sysCfg | kSysCfgMtrrFixDramEnable | kSysCfgMtrrFixDramModEnable);
  for (UINTN i = 0; i < 4; ++i) {
    if (save) {
      gSavedLegacyMtrrs[i] = ReadMsr(kLegacyRegionMtrrs[i]);
      WriteMsr(kLegacyRegionMtrrs[i], kAllRangesToDram);
    } else {
      WriteMsr(kLegacyRegionMtrrs[i], gSavedLegacyMtrrs[i]);
    }
  }
  WriteMsr(kSysCfgMsr, sysCfg);
}

void ClearLegacyRegionBeforeBoot() {
  if (gLegacyRsdpCopy == nullptr || !CompatibilitySupportOn()) return;
  LegacyRegionMtrrSaveRestore(true);
  // Only the RSDP copy is known by its address; its 36 bytes are what a legacy OS would find.
  memset(gLegacyRsdpCopy, 0, kRsdpSize);
  LegacyRegionMtrrSaveRestore(false);
}

void ExportAcpiSmbiosPointers() {
  const void* rsdp = FindConfigTable(&kAcpi20TableGuid);
  if (rsdp == nullptr) rsdp = FindConfigTable(&kAcpi10TableGuid);
  if (rsdp == nullptr) return;
  auto* copier = LocateProtocol<LEGACY_REGION_COPY_PROTOCOL>();
  if (copier == nullptr) return;
  UINT8 exitFlag = 0;
  UINTN size = sizeof(exitFlag);
  UINT32 attributes = 0;
  if (!EFI_ERROR(gRT->GetVariable(kExitFlagName, &LEGACY_REGION_COPY_PROTOCOL::kGuid, &attributes, &size, &exitFlag))) {
    return;
  }
  void* copy = nullptr;
  if (!EFI_ERROR(copier->CopyTable(rsdp, kLegacyTableAlignment, kRsdpSize, &copy))) gLegacyRsdpCopy = copy;
  IgnoreStatus(copier->CopyTable(kIfeRecord, kLegacyTableAlignment, sizeof(kIfeRecord), nullptr));
  if (const void* smbios = FindConfigTable(&kSmbiosTableGuid)) {
    IgnoreStatus(copier->CopyTable(smbios, kLegacyTableAlignment, kSmbiosEntryPointSize, nullptr));
  }
}

void SignalConsoleReadyGroup() {
  if (gST->ConIn != nullptr) {
    SignalGroupNow();
    return;
  }
  WaitConOutThenSignal(nullptr, nullptr);
}

void BootExtensionBeforeEfiBoot() {
  if (auto* extension = LocateProtocol<BOOT_EXTENSION_PROTOCOL>()) IgnoreStatus(extension->BeforeEfiBoot());
}

void BootExtensionAfterEfiBoot() {
  if (auto* extension = LocateProtocol<BOOT_EXTENSION_PROTOCOL>()) IgnoreStatus(extension->AfterEfiBoot());
}

void CallSetupEntryExtension() {
  if (auto* extension = LocateProtocol<SETUP_ENTRY_EXTENSION_PROTOCOL>()) IgnoreStatus(extension->BeforeSetupScreen());
}

void LaunchBootmgfwFile() {
  auto* extension = LocateProtocol<SETUP_ENTRY_EXTENSION_PROTOCOL>();
  if (extension == nullptr) return;
  UINT8 record[kBootManagerRecordSize] = {};
  if (EFI_ERROR(extension->GetBootManagerRecord(record)) || record[0] != 1) return;
  if (!extension->LaunchBootManager()) return;
  // The folder name is UTF-16 from byte 2, terminated within the record.
  CHAR16 folder[(kBootManagerRecordSize - kBootManagerFolderOffset) / 2 + 1] = {};
  memcpy(folder, record + kBootManagerFolderOffset, sizeof(folder) - sizeof(CHAR16));
  CHAR16 path[160];
  if (FormatStringN(path, sizeof(path) / sizeof(CHAR16), u"EFI\\%s\\Boot\\bootmgfw.efi", folder) == kFormatFailed)
    return;
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(
          gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    return;
  }
  for (UINTN i = 0; i < count; ++i) StartFromFixedDisk(handles[i], path);
  IgnoreStatus(gBS->FreePool(handles));
}

void ResetIfRequested() {
  auto* request = LocateProtocol<RESET_REQUEST_PROTOCOL>();
  if (request == nullptr || request->ResetNeeded == 0) return;
  request->ResetNeeded = 0;
  gRT->ResetSystem(static_cast<EFI_RESET_TYPE>(request->ResetType), EFI_SUCCESS, 0, nullptr);
}
