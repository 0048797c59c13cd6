/*
 * Declares the firmware's table for comparing, matching and case-folding UTF-16 strings and for
 * converting them to and from FAT names.
 */
#pragma once
// EFI_UNICODE_COLLATION_PROTOCOL and its version 2 (UEFI 2.10, section 19.1); same slots.

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

struct EFI_UNICODE_COLLATION_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x1D85CD7F, 0xF43D, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
  // Both GUIDs lead to this structure, but SupportedLanguages uses different language code formats
  // under each.
  static constexpr EFI_GUID kGuid2 = {0xA4C751FC, 0x23AE, 0x4C3E, {0x92, 0xE9, 0x49, 0x64, 0xCF, 0x63, 0xF3, 0x49}};

  INTN(EFIAPI* StriColl)(EFI_UNICODE_COLLATION_PROTOCOL* self, const CHAR16* s1, const CHAR16* s2);
  BOOLEAN(EFIAPI* MetaiMatch)(EFI_UNICODE_COLLATION_PROTOCOL* self, const CHAR16* string, const CHAR16* pattern);
  void(EFIAPI* StrLwr)(EFI_UNICODE_COLLATION_PROTOCOL* self, CHAR16* string);
  void(EFIAPI* StrUpr)(EFI_UNICODE_COLLATION_PROTOCOL* self, CHAR16* string);
  void(EFIAPI* FatToStr)(EFI_UNICODE_COLLATION_PROTOCOL* self, UINTN fatSize, const CHAR8* fat, CHAR16* string);
  // TRUE means that some characters could not be converted and were replaced, not that the
  // conversion succeeded.
  BOOLEAN(EFIAPI* StrToFat)(EFI_UNICODE_COLLATION_PROTOCOL* self, const CHAR16* string, UINTN fatSize, CHAR8* fat);
  CHAR8* SupportedLanguages;
};
