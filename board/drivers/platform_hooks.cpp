#include "board/drivers/platform_hooks.h"

#include <stdio.h>
#include <string.h>

#include "platform/hardware/hardware.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"

namespace {

void (*gLog)(const char* line) = nullptr;
UINT32 gUefiStarts = 0;
bool gHotKeysReported = false;

void ShowStep(UINT8 postCode, const char* line) {
  IoWrite8(kBoardPostCodePort, postCode);
  if (gLog != nullptr) gLog(line);
}

EFI_STATUS EFIAPI BeforeEfiBoot() {
  ++gUefiStarts;
  char line[80];
  snprintf(line, sizeof(line), "board: handing over to a UEFI image (start %u of this power-on)\n",
           static_cast<unsigned>(gUefiStarts));
  ShowStep(kPostCodeUefiHandOver, line);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AfterEfiBoot() {
  ShowStep(kPostCodeUefiReturned, "board: the UEFI image returned to the firmware\n");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BeforeSetupScreen() {
  ShowStep(kPostCodeSetupScreen, "board: the setup screen opens\n");
  return EFI_SUCCESS;
}

// The registered folder, or false when none is registered or it does not fit the record with
// its closing zero.
bool ReadBootManagerFolder(CHAR16* folder, UINTN capacity) {
  UINTN size = capacity;
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(kOsBootManagerName, &kBoardPlatformHooksGuid, &attributes, &size, folder))) {
    return false;
  }
  const UINTN length = size / sizeof(CHAR16);
  if (length == 0 || length == capacity / sizeof(CHAR16)) return false;
  folder[length] = 0;
  return folder[0] != 0;
}

constexpr UINTN kFolderCapacity = kBootManagerRecordSize - kBootManagerFolderOffset - 1;

EFI_STATUS EFIAPI GetBootManagerRecord(UINT8* record) {
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  CHAR16 folder[kFolderCapacity / sizeof(CHAR16)] = {};
  if (!ReadBootManagerFolder(folder, sizeof(folder))) return EFI_NOT_FOUND;
  record[0] = 1;
  memcpy(record + kBootManagerFolderOffset, folder, sizeof(folder));
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI LaunchBootManager() {
  CHAR16 folder[kFolderCapacity / sizeof(CHAR16)] = {};
  const bool registered = ReadBootManagerFolder(folder, sizeof(folder));
  if (registered && gLog != nullptr) gLog("board: the registered boot manager is to start first\n");
  return registered ? TRUE : FALSE;
}

// The setup driver has read the keys by the time this runs; the board only shows that POST
// waits for them, once.
EFI_STATUS EFIAPI CheckHotKeys(UINTN) {
  if (gHotKeysReported) return EFI_SUCCESS;
  gHotKeysReported = true;
  ShowStep(kPostCodeHotKeys, "board: POST hot keys polled\n");
  return EFI_SUCCESS;
}

BOOT_EXTENSION_PROTOCOL gBootExtension = {BeforeEfiBoot, AfterEfiBoot};
SETUP_ENTRY_EXTENSION_PROTOCOL gSetupEntryExtension = {nullptr, BeforeSetupScreen, LaunchBootManager,
                                                       GetBootManagerRecord};
POST_HOTKEY_EXTENSION_PROTOCOL gHotKeyExtension = {CheckHotKeys};
EFI_HANDLE gHandle = nullptr;

}  // namespace

EFI_STATUS InstallPlatformHooks(void (*log)(const char* line)) {
  gLog = log;
  gUefiStarts = 0;
  gHotKeysReported = false;
  gHandle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&gHandle, &BOOT_EXTENSION_PROTOCOL::kGuid, &gBootExtension,
                                                &SETUP_ENTRY_EXTENSION_PROTOCOL::kGuid, &gSetupEntryExtension,
                                                &POST_HOTKEY_EXTENSION_PROTOCOL::kGuid, &gHotKeyExtension, nullptr);
}
