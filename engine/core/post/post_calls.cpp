#include "engine/core/post/post_calls.h"

// Each of these is replaced by its part's own definition when that part is built.

EFI_STATUS LoadBootAndDriverOptions() { return EFI_UNSUPPORTED; }
BOOLEAN IsBootOptionActive(UINT16) { return FALSE; }
BOOLEAN IsLegacyBootOption(UINT16) { return FALSE; }
EFI_STATUS BootOptionByNumber(UINT16) { return EFI_UNSUPPORTED; }
EFI_STATUS LaunchFileFromAnyFileSystem(const CHAR16*) { return EFI_UNSUPPORTED; }
EFI_STATUS LaunchFirmwareFile(const EFI_GUID*) { return EFI_UNSUPPORTED; }
EFI_STATUS LegacyBootWithoutDevice() { return EFI_UNSUPPORTED; }

EFI_STATUS LoadBootOptionHotKeys() { return EFI_UNSUPPORTED; }
BOOLEAN MatchBootOptionHotKey(CHAR16, UINT16, UINT32, UINT16*) { return FALSE; }
EFI_STATUS BootHotKeyOption() { return EFI_UNSUPPORTED; }

EFI_STATUS DrawPostImage(const void*, UINTN, UINTN, UINTN, UINTN* height) {
  *height = 0;
  return EFI_UNSUPPORTED;
}
EFI_STATUS SaveGraphicsScreen(void** copy) {
  *copy = nullptr;
  return EFI_UNSUPPORTED;
}
EFI_STATUS RestoreGraphicsScreen(void*) { return EFI_UNSUPPORTED; }
void FreeGraphicsScreen(void*) {}
EFI_STATUS ShowHotKeyImage() { return EFI_UNSUPPORTED; }

UINT32 GetInstalledPasswords() { return 0; }
