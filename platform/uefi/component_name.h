#pragma once
// EFI_COMPONENT_NAME2_PROTOCOL and the older EFI_COMPONENT_NAME_PROTOCOL (UEFI 2.10, 11.5).

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

struct EFI_COMPONENT_NAME2_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x6A7A5CFF, 0xE8D9, 0x4F70, {0xBA, 0xDA, 0x75, 0xAB, 0x30, 0x25, 0xCE, 0x14}};

  EFI_STATUS(EFIAPI* GetDriverName)(EFI_COMPONENT_NAME2_PROTOCOL* self, const CHAR8* language, CHAR16** driverName);
  EFI_STATUS(EFIAPI* GetControllerName)
  (EFI_COMPONENT_NAME2_PROTOCOL* self, EFI_HANDLE controllerHandle, EFI_HANDLE childHandle, const CHAR8* language,
   CHAR16** controllerName);
  CHAR8* SupportedLanguages;
};

// Same slots; languages are ISO 639-2 codes ("eng").
struct EFI_COMPONENT_NAME_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x107A772C, 0xD5E1, 0x11D4, {0x9A, 0x46, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

  EFI_STATUS(EFIAPI* GetDriverName)(EFI_COMPONENT_NAME_PROTOCOL* self, const CHAR8* language, CHAR16** driverName);
  EFI_STATUS(EFIAPI* GetControllerName)
  (EFI_COMPONENT_NAME_PROTOCOL* self, EFI_HANDLE controllerHandle, EFI_HANDLE childHandle, const CHAR8* language,
   CHAR16** controllerName);
  CHAR8* SupportedLanguages;
};
