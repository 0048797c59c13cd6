#pragma once
// EFI_LOAD_FILE_PROTOCOL (UEFI 2.10, section 13.1): a file that a device hands over whole.

#include "platform/uefi/device_path.h"
#include "platform/uefi/types.h"

struct EFI_LOAD_FILE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x56EC3091, 0x954C, 0x11D2, {0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

  // With a NULL or short buffer: EFI_BUFFER_TOO_SMALL and the size needed.
  EFI_STATUS(EFIAPI* LoadFile)
  (EFI_LOAD_FILE_PROTOCOL* self, const EFI_DEVICE_PATH_PROTOCOL* filePath, BOOLEAN bootPolicy, UINTN* bufferSize,
   void* buffer);
};
