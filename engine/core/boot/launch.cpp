#include "engine/core/boot/launch.h"

#include <string.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/usb_match.h"
#include "engine/core/hooks/hook_ids.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "platform/base/owners.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "platform/uefi/file.h"
#include "platform/uefi/firmware_volume.h"
#include "platform/uefi/loaded_image.h"
#include "string_ids.h"

namespace {

constexpr UINT8 kPostStatusViolationBox = kPostStatusFrontEnd;

EFI_EVENT gShellWatch[2] = {};

void EFIAPI DoNothingNotify(EFI_EVENT, void*) {}

bool IsShortFormHdPath(const EFI_DEVICE_PATH_PROTOCOL* path) {
  return path->Type == device_path::kMedia && path->SubType == device_path::kMediaHardDrive;
}

// Every launch starts by telling the firmware that a boot is near.
EFI_STATUS SignalReadyToBoot() {
  EFI_EVENT event = nullptr;
  RETURN_IF_ERROR(
      gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DoNothingNotify, nullptr, &kReadyToBootGroup, &event));
  IgnoreStatus(gBS->SignalEvent(event));
  IgnoreStatus(gBS->CloseEvent(event));
  return EFI_SUCCESS;
}

EFI_STATUS LaunchSingleBoot(const EFI_DEVICE_PATH_PROTOCOL* path) {
  if (IsLegacyDevicePath(path)) {
    BeforeLegacyBootHook();
    RemoveBgrtTable();
  } else {
    BeforeEfiBootHook();
    CloseShellWatch();
    IgnoreStatus(RestorePostGraphicsMode());
    IgnoreStatus(SignalProtocolEvent(&kBeforeImageStartSignal));
    WatchForShellStart();
  }
  SPECIAL_BOOT_PROTOCOL* special = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&kSpecialBootProtocolGuid, nullptr, reinterpret_cast<void**>(&special));
  status = EFI_ERROR(status) || special == nullptr ? EFI_UNSUPPORTED : special->Boot();
  IgnoreStatus(SignalProtocolEvent(&kLaunchReturnedSignal));
  return status;
}

EFI_STATUS LaunchLegacy(const EFI_DEVICE_PATH_PROTOCOL* path) {
  if (gConsoleControl != nullptr) {
    CONSOLE_CONTROL_SCREEN_MODE mode = ConsoleControlScreenText;
    if (!EFI_ERROR(gConsoleControl->GetMode(gConsoleControl, &mode, nullptr, nullptr)) &&
        mode != ConsoleControlScreenText) {
      IgnoreStatus(gConsoleControl->SetMode(gConsoleControl, ConsoleControlScreenText));
      ClearBgrtDisplayedStatus();
    }
  }
  BeforeLegacyBootHook();
  RemoveBgrtTable();
  const EFI_STATUS status = LegacyBootByPath(path);
  if (EFI_ERROR(status)) ShowSecurityViolationBox(status);
  AfterLegacyBootHook();
  return status;
}

// The removable-media file on a file system the path leads to: one of a matching USB device,
// or the file system the path names whole.
EFI_STATUS LoadRemovableMediaFile(const EFI_DEVICE_PATH_PROTOCOL* path, EFI_HANDLE* image) {
  EFI_HANDLE fileSystem = FindRemovableMediaLoader(path);
  if (fileSystem == nullptr) {
    auto* remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL*>(path);
    EFI_HANDLE found = nullptr;
    if (!EFI_ERROR(gBS->LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &remaining, &found)) &&
        IsEndNode(remaining)) {
      fileSystem = found;
    }
  }
  if (fileSystem == nullptr) return EFI_NOT_FOUND;
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> filePath(DevPathForFile(fileSystem, kRemovableMediaLoader));
  if (filePath.Get() == nullptr) return EFI_NOT_FOUND;
  // Reading the first block makes a removable drive notice a changed medium.
  auto* blockIo = HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(fileSystem);
  if (blockIo != nullptr && blockIo->Media != nullptr && blockIo->Media->BlockSize != 0) {
    PoolPtr<void> block(PoolAlloc(blockIo->Media->BlockSize));
    if (block.Get() != nullptr) {
      IgnoreStatus(blockIo->ReadBlocks(blockIo, blockIo->Media->MediaId, 0, blockIo->Media->BlockSize, block.Get()));
    }
  }
  const EFI_STATUS status = gBS->LoadImage(TRUE, gImageHandle, filePath.Get(), nullptr, 0, image);
  if (EFI_ERROR(status)) ShowBootSecurityViolationBox(status);
  return status;
}

EFI_STATUS LoadEfiImage(const EFI_DEVICE_PATH_PROTOCOL* path, LaunchReport report, EFI_HANDLE* image) {
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> expanded;
  if (IsShortFormHdPath(path)) {
    expanded.Reset(ExpandShortFormHdPath(path));
    // No partition has the path's signature: the launch ends here, without a load error.
    if (expanded.Get() == nullptr) return EFI_NOT_FOUND;
    path = expanded.Get();
  }
  auto* loadPath = const_cast<EFI_DEVICE_PATH_PROTOCOL*>(path);
  EFI_STATUS status = gBS->LoadImage(TRUE, gImageHandle, loadPath, nullptr, 0, image);
  if (EFI_ERROR(status)) {
    ShowBootSecurityViolationBox(status);
    if (!EFI_ERROR(CheckBootDeviceHealth(path))) {
      status = gBS->LoadImage(TRUE, gImageHandle, loadPath, nullptr, 0, image);
      if (EFI_ERROR(status)) ShowBootSecurityViolationBox(status);
    }
  }
  if (EFI_ERROR(status)) status = LoadRemovableMediaFile(path, image);
  if (EFI_ERROR(status) && report == LaunchReport::Errors) {
    IgnoreStatus(SendStatusCode(kStatusErrorMajor, kLoadErrorCode));
  }
  return status;
}

// After an image that came back with an error, the text console is drawn again from scratch.
void RedrawTextAfterFailedStart() {
  NoteConsoleCleared();
  if (gST->ConOut != nullptr) {
    IgnoreStatus(gST->ConOut->EnableCursor(gST->ConOut, FALSE));
    IgnoreStatus(gST->ConOut->SetAttribute(gST->ConOut, kWhiteAttribute));
    IgnoreStatus(gST->ConOut->ClearScreen(gST->ConOut));
  }
  MarkScreenRowsDirty(0, gTextRows - 1);
}

EFI_STATUS StartEfiImage(EFI_HANDLE image, const void* loadOptions, UINT32 loadOptionsSize, LaunchReport report) {
  if (gST->ConOut != nullptr) IgnoreStatus(gST->ConOut->EnableCursor(gST->ConOut, FALSE));
  if (auto* loaded = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(image)) {
    loaded->LoadOptions = const_cast<void*>(loadOptions);
    loaded->LoadOptionsSize = loadOptionsSize;
  }
  BeforeEfiBootHook();
  IgnoreStatus(RestorePostGraphicsMode());
  IgnoreStatus(SignalProtocolEvent(&kBeforeImageStartSignal));
  WatchForShellStart();
  DebugPrint("boot: starting the image\n");
  const EFI_STATUS status = gBS->StartImage(image, nullptr, nullptr);
  DebugPrint("boot: the image returned 0x%llx\n", static_cast<unsigned long long>(status));
  CloseShellWatch();
  AfterEfiBootHook();
  IgnoreStatus(SignalProtocolEvent(&kLaunchReturnedSignal));
  ClearGraphicsScreen();
  if (EFI_ERROR(status)) {
    if (report == LaunchReport::Errors) IgnoreStatus(SendStatusCode(kStatusErrorMajor, kStartErrorCode));
    RedrawTextAfterFailedStart();
  } else {
    ClearBgrtDisplayedStatus();
  }
  return status;
}

// The handles with a protocol, in a buffer the owner frees.
PoolPtr<EFI_HANDLE> HandlesWith(const EFI_GUID& protocol, UINTN* count) {
  EFI_HANDLE* handles = nullptr;
  *count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &protocol, nullptr, count, &handles))) {
    *count = 0;
    return PoolPtr<EFI_HANDLE>();
  }
  return PoolPtr<EFI_HANDLE>(handles);
}

// The Secure Boot box on a cleared text screen of the engine's grid.
void ShowViolationBox() {
  IgnoreStatus(SelectTextModeForGrid());
  ClearTextScreen();
  IgnoreStatus(ShowEngineStringMessage(Str::SecureBootViolationTitle, Str::SecureBootViolationText));
}

// The partition's own hard-drive node matches the option's on number, signature type and
// signature.
bool SamePartition(const UINT8* node, const UINT8* wanted) {
  constexpr UINTN kPartitionNumber = 4, kSignature = 24, kSignatureType = 41, kNodeLength = 42;
  const auto* header = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(node);
  if (header->NodeLength() < kNodeLength) return false;
  return memcmp(node + kPartitionNumber, wanted + kPartitionNumber, sizeof(UINT32)) == 0 &&
         node[kSignatureType] == wanted[kSignatureType] && memcmp(node + kSignature, wanted + kSignature, 16) == 0;
}

}  // namespace

// The hot-key timer is the only POST timer there is: a loader that starts must not have its
// keys read by it, whichever road led to the boot.
void StopPostKeyTimer() { CloseEventAndClear(&gPostHotKeyTimer); }

EFI_STATUS LaunchBootOption(const EFI_DEVICE_PATH_PROTOCOL* devicePath, const void* loadOptions, UINT32 loadOptionsSize,
                            LaunchReport report) {
  const UINT8 savedStatus = gPostStatus;
  gPostStatus = kPostStatusBooting;
  if (EFI_STATUS status = SignalReadyToBoot(); EFI_ERROR(status)) {
    gPostStatus = savedStatus;
    return status;
  }
  IgnoreStatus(SendStatusCode(kStatusProgress, kReadyToBootCode));
  NotifyHddSecurityBeforeBoot();
  if (gBootFlow == boot_flow::kSpecialBoot) return LaunchSingleBoot(devicePath);
  gTextColumns = kMaxTextColumns;
  gTextRows = kMaxTextRows;
  if (IsLegacyDevicePath(devicePath)) {
    const EFI_STATUS status = LaunchLegacy(devicePath);
    gPostStatus = savedStatus;
    IgnoreStatus(SignalProtocolEvent(&kLaunchReturnedSignal));
    return status;
  }
  // An image runs at TPL_APPLICATION whatever level the caller had.
  const EFI_TPL savedTpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(TPL_APPLICATION);
  EFI_HANDLE image = nullptr;
  EFI_STATUS status = LoadEfiImage(devicePath, report, &image);
  if (!EFI_ERROR(status)) status = StartEfiImage(image, loadOptions, loadOptionsSize, report);
  gPostStatus = savedStatus;
  if (savedTpl > TPL_APPLICATION) static_cast<void>(gBS->RaiseTPL(savedTpl));
  return status;
}

EFI_STATUS BootOptionByNumber(UINT16 number, const UINT16* remainingOrder, UINTN remainingCount) {
  const BOOT_OPTION_RECORD* record = FindBootOption(number);
  if (record == nullptr) return EFI_NOT_FOUND;
  IgnoreStatus(gRT->SetVariable(u"BootCurrent", &EFI_GLOBAL_VARIABLE, kBsRt, sizeof(number), &number));
  if (gBootFlow != boot_flow::kSpecialBoot) UpdateBbsPriorities(*record, remainingOrder, remainingCount);
  DebugPrint("boot: Boot%04X\n", static_cast<UINT32>(number));
  const EFI_STATUS status = LaunchBootOption(record->DevicePath, record->OptionalData,
                                             static_cast<UINT32>(record->OptionalDataSize), LaunchReport::Errors);
  IgnoreStatus(gRT->SetVariable(u"BootCurrent", &EFI_GLOBAL_VARIABLE, kBsRt, 0, nullptr));
  return status;
}

EFI_DEVICE_PATH_PROTOCOL* ExpandShortFormHdPath(const EFI_DEVICE_PATH_PROTOCOL* devicePath) {
  constexpr UINT16 kHardDriveNodeLength = 42;
  if (!IsShortFormHdPath(devicePath) || devicePath->NodeLength() < kHardDriveNodeLength) return nullptr;
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles = HandlesWith(EFI_BLOCK_IO_PROTOCOL::kGuid, &count);
  for (UINTN i = 0; i < count; ++i) {
    auto* blockIo = HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(handles.Get()[i]);
    auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handles.Get()[i]);
    if (blockIo == nullptr || blockIo->Media == nullptr || !blockIo->Media->LogicalPartition || path == nullptr) {
      continue;
    }
    const EFI_DEVICE_PATH_PROTOCOL* last = nullptr;
    for (const auto* node = path; !IsEndNode(node) && node->NodeLength() >= 4; node = NextNode(node)) last = node;
    if (last == nullptr || !IsShortFormHdPath(last) ||
        !SamePartition(reinterpret_cast<const UINT8*>(last), reinterpret_cast<const UINT8*>(devicePath))) {
      continue;
    }
    return DevPathAppend(path, NextNode(devicePath));
  }
  return nullptr;
}

EFI_HANDLE FindRemovableMediaLoader(const EFI_DEVICE_PATH_PROTOCOL* devicePath) {
  if (devicePath->Type != device_path::kMessaging || (devicePath->SubType != device_path::kMessagingUsbClass &&
                                                      devicePath->SubType != device_path::kMessagingUsbWwid)) {
    return nullptr;
  }
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles = HandlesWith(EFI_USB_IO_PROTOCOL::kGuid, &count);
  for (UINTN i = 0; i < count; ++i) {
    auto* usb = HandleProtocol<EFI_USB_IO_PROTOCOL>(handles.Get()[i]);
    if (usb == nullptr || !UsbDeviceMatchesPath(usb, devicePath)) continue;
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY* entries = nullptr;
    UINTN entryCount = 0;
    if (EFI_ERROR(gBS->OpenProtocolInformation(handles.Get()[i], &EFI_DISK_IO_PROTOCOL::kGuid, &entries, &entryCount)))
      continue;
    PoolPtr<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> owner(entries);
    for (UINTN e = 0; e < entryCount; ++e) {
      EFI_HANDLE controller = entries[e].ControllerHandle;
      if (controller == nullptr || HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(controller) == nullptr) continue;
      PoolPtr<EFI_DEVICE_PATH_PROTOCOL> file(DevPathForFile(controller, kRemovableMediaLoader));
      EFI_HANDLE image = nullptr;
      if (file.Get() == nullptr || EFI_ERROR(gBS->LoadImage(TRUE, gImageHandle, file.Get(), nullptr, 0, &image))) {
        continue;
      }
      // The test load only proves the file is there; the launch loads it again.
      IgnoreStatus(gBS->UnloadImage(image));
      return controller;
    }
  }
  return nullptr;
}

EFI_DEVICE_PATH_PROTOCOL* NextFileSystemFilePath(INTN* index, const CHAR16* filePath) {
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles = HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &count);
  for (UINTN i = *index >= 0 ? static_cast<UINTN>(*index) : count; i < count; ++i) {
    if (EFI_DEVICE_PATH_PROTOCOL* path = DevPathForFile(handles.Get()[i], filePath)) {
      *index = static_cast<INTN>(i + 1);
      return path;
    }
  }
  *index = -1;
  return nullptr;
}

EFI_STATUS LaunchFileFromAnyFileSystem(const CHAR16* filePath) {
  INTN index = 0;
  EFI_STATUS status = EFI_UNSUPPORTED;
  for (;;) {
    PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(NextFileSystemFilePath(&index, filePath));
    if (index == -1) return status;
    status = LaunchBootOption(path.Get(), nullptr, 0, LaunchReport::Quiet);
    if (!EFI_ERROR(status)) return status;
  }
}

EFI_STATUS LaunchFirmwareFile(const EFI_GUID* fileGuid) {
  EFI_STATUS status = EFI_UNSUPPORTED;
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH node = {};
  node.Header = {device_path::kMedia, device_path::kMediaFwVolFile, {sizeof(node), 0}};
  node.FvFileName = *fileGuid;
  // The list is made afresh before each try: a launch that returns may have changed it.
  for (UINTN next = 0;; ++next) {
    UINTN count = 0;
    PoolPtr<EFI_HANDLE> handles = HandlesWith(EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid, &count);
    while (next < count && HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handles.Get()[next]) == nullptr) ++next;
    if (next >= count) return status;
    auto* volume = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handles.Get()[next]);
    PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(DevPathAppendNode(volume, &node.Header));
    if (path.Get() == nullptr) continue;
    status = LaunchBootOption(path.Get(), nullptr, 0, LaunchReport::Quiet);
    if (!EFI_ERROR(status)) return status;
  }
}

void WatchForShellStart() {
  const EFI_GUID* shells[] = {&kShellInterfaceGuid, &kShellProtocolGuid};
  for (UINTN i = 0; i < 2; ++i) {
    if (gShellWatch[i] != nullptr) continue;
    if (EFI_ERROR(
            gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ConsoleToShellCallback, nullptr, &gShellWatch[i]))) {
      gShellWatch[i] = nullptr;
      continue;
    }
    void* registration = nullptr;
    IgnoreStatus(gBS->RegisterProtocolNotify(shells[i], gShellWatch[i], &registration));
  }
}

void CloseShellWatch() {
  CloseEventAndClear(&gShellWatch[0]);
  CloseEventAndClear(&gShellWatch[1]);
}

void EFIAPI ConsoleToShellCallback(EFI_EVENT event, void*) {
  constexpr UINTN kShellTextMode = 3;
  ClearBgrtDisplayedStatus();
  ClearGraphicsScreen();
  if (gST->ConOut != nullptr) IgnoreStatus(gST->ConOut->ClearScreen(gST->ConOut));
  for (EFI_EVENT& watch : gShellWatch) {
    if (watch == event) watch = nullptr;
  }
  IgnoreStatus(gBS->CloseEvent(event));
  if (gST->ConOut != nullptr) IgnoreStatus(gST->ConOut->EnableCursor(gST->ConOut, TRUE));
  CloseShellWatch();
  if (gST->ConOut != nullptr) IgnoreStatus(gST->ConOut->SetMode(gST->ConOut, kShellTextMode));
}

void ShowSecurityViolationBox(EFI_STATUS status) {
  if (status != EFI_SECURITY_VIOLATION) return;
  ShowViolationBox();
}

void ShowBootSecurityViolationBox(EFI_STATUS status) {
  if (status != EFI_SECURITY_VIOLATION && status != EFI_ACCESS_DENIED) return;
  const UINT8 saved = gPostStatus;
  gPostStatus = kPostStatusViolationBox;
  ShowViolationBox();
  gPostStatus = saved;
  ClearBgrtDisplayedStatus();
}
