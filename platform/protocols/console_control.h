#pragma once
// The console control protocol of the board: switches the console between text and graphics
// and locks the console input behind a password (while firmware is being flashed, say). Its
// arrival tells the setup driver that the consoles are complete.

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

enum CONSOLE_CONTROL_SCREEN_MODE : UINT32 {
  ConsoleControlScreenText,
  ConsoleControlScreenGraphics,
  ConsoleControlScreenMaxValue,
};

struct CONSOLE_CONTROL_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xF42F7782, 0x012E, 0x4C12, {0x99, 0x56, 0x49, 0xF9, 0x43, 0x04, 0xF7, 0x21}};

  EFI_STATUS(EFIAPI* GetMode)
  (CONSOLE_CONTROL_PROTOCOL* self, CONSOLE_CONTROL_SCREEN_MODE* mode, BOOLEAN* graphicsExists, BOOLEAN* stdInLocked);
  EFI_STATUS(EFIAPI* SetMode)(CONSOLE_CONTROL_PROTOCOL* self, CONSOLE_CONTROL_SCREEN_MODE mode);
  // Locks the input with a password when it is open; the same password opens it again.
  EFI_STATUS(EFIAPI* LockStdIn)(CONSOLE_CONTROL_PROTOCOL* self, const CHAR16* password);
};
