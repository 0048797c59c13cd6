#pragma once
// EFI_DEVICE_PATH_TO_TEXT_PROTOCOL (UEFI 2.10, section 10.6): device paths as text.

#include "platform/uefi/device_path.h"
#include "platform/uefi/types.h"

struct EFI_DEVICE_PATH_TO_TEXT_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x8B843E20, 0x8132, 0x4852, {0x90, 0xCC, 0x55, 0x1A, 0x4E, 0x4A, 0x7F, 0x1C}};

  // Each answers a new pool string, or NULL.
  CHAR16*(EFIAPI* ConvertDeviceNodeToText)(const EFI_DEVICE_PATH_PROTOCOL* node, BOOLEAN displayOnly,
                                           BOOLEAN allowShortcuts);
  CHAR16*(EFIAPI* ConvertDevicePathToText)(const EFI_DEVICE_PATH_PROTOCOL* path, BOOLEAN displayOnly,
                                           BOOLEAN allowShortcuts);
};
