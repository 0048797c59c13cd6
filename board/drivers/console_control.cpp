#include "board/drivers/console_control.h"

#include "board/drivers/key_code.h"
#include "platform/runtime/services.h"
#include "platform/uefi/graphics_output.h"
#include "platform/uefi/simple_text.h"

namespace {

CONSOLE_CONTROL_SCREEN_MODE gScreenMode = ConsoleControlScreenText;
ConsoleInputLock gInputLock;

EFI_STATUS EFIAPI GetMode(CONSOLE_CONTROL_PROTOCOL*, CONSOLE_CONTROL_SCREEN_MODE* mode, BOOLEAN* graphicsExists,
                          BOOLEAN* stdInLocked) {
  if (mode != nullptr) *mode = gScreenMode;
  if (graphicsExists != nullptr) {
    *graphicsExists = HandleProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>(gST->ConsoleOutHandle) != nullptr;
  }
  if (stdInLocked != nullptr) *stdInLocked = gInputLock.Locked();
  return EFI_SUCCESS;
}

// The text console draws over the graphics screen, so graphics mode only hides its cursor.
EFI_STATUS EFIAPI SetMode(CONSOLE_CONTROL_PROTOCOL*, CONSOLE_CONTROL_SCREEN_MODE mode) {
  if (mode >= ConsoleControlScreenMaxValue) return EFI_INVALID_PARAMETER;
  if (mode == ConsoleControlScreenGraphics &&
      HandleProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>(gST->ConsoleOutHandle) == nullptr) {
    return EFI_UNSUPPORTED;
  }
  gScreenMode = mode;
  if (gST->ConOut != nullptr) IgnoreStatus(gST->ConOut->EnableCursor(gST->ConOut, mode == ConsoleControlScreenText));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LockStdIn(CONSOLE_CONTROL_PROTOCOL*, const CHAR16* password) {
  RETURN_IF_ERROR(gInputLock.Toggle(password));
  SetKeyInputLocked(gInputLock.Locked());
  return EFI_SUCCESS;
}

CONSOLE_CONTROL_PROTOCOL gConsoleControl = {GetMode, SetMode, LockStdIn};

}  // namespace

EFI_STATUS ConsoleInputLock::Toggle(const CHAR16* password) {
  if (password == nullptr) return EFI_INVALID_PARAMETER;
  UINTN length = 0;
  while (password[length] != 0) {
    if (++length > kMaxPassword) return EFI_INVALID_PARAMETER;
  }
  if (!locked_) {
    for (UINTN i = 0; i <= length; ++i) password_[i] = password[i];
    locked_ = true;
    return EFI_SUCCESS;
  }
  // Compared to the end whatever the first difference, so the time says nothing.
  CHAR16 difference = 0;
  for (UINTN i = 0; i <= kMaxPassword; ++i) {
    difference |= static_cast<CHAR16>(password_[i] ^ (i <= length ? password[i] : 0));
  }
  if (difference != 0) return EFI_ACCESS_DENIED;
  Wipe();
  locked_ = false;
  return EFI_SUCCESS;
}

void ConsoleInputLock::Wipe() {
  volatile CHAR16* bytes = password_;
  for (UINTN i = 0; i <= kMaxPassword; ++i) bytes[i] = 0;
}

EFI_STATUS InstallConsoleControl() {
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &CONSOLE_CONTROL_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                       &gConsoleControl);
}
