// The flash driver that every update image carries. The setup driver starts it from the image
// it is about to write; it installs the flash update protocol on its own image handle and
// stays resident until that protocol is taken away.

#include "board/debug_console.h"
#include "board/drivers/flash_update.h"
#include "platform/runtime/entry.h"

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE*) {
  WriteDebugConsole("flash driver: started from an update image\n");
  return InstallFlashUpdate(&imageHandle, nullptr);
}
