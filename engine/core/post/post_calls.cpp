#include "engine/core/post/post_calls.h"

// Each of these is replaced by its part's own definition when that part is built.

void NotifyHddSecurityBeforeBoot() {}
EFI_STATUS CheckBootDeviceHealth(const EFI_DEVICE_PATH_PROTOCOL*) { return EFI_UNSUPPORTED; }
EFI_STATUS RestorePostGraphicsMode() { return EFI_UNSUPPORTED; }

EFI_STATUS (*gFrontEndPrepareSetupScreen)() = nullptr;
EFI_STATUS PrepareSetupScreen() {
  return gFrontEndPrepareSetupScreen != nullptr ? gFrontEndPrepareSetupScreen() : EFI_UNSUPPORTED;
}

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
