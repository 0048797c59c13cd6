#pragma once
// EFI_OEM_BADGING_PROTOCOL: pictures that the platform adds to the logo screen. GetImage hands
// out instance after instance (the caller starts at 0 and the protocol advances it), each a
// new pool copy that the caller frees, with its format and placement code.

#include "platform/uefi/types.h"

struct EFI_OEM_BADGING_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x170E13C0, 0xBF1B, 0x4218, {0x87, 0x1D, 0x2A, 0xBD, 0xC6, 0xF8, 0x87, 0xBC}};
  EFI_STATUS(EFIAPI* GetImage)
  (EFI_OEM_BADGING_PROTOCOL* self, UINT32* instance, UINT32* format, UINT8** picture, UINTN* size, UINT32* attribute,
   UINTN* x, UINTN* y);
};
