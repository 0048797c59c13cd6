#pragma once
// The HII configuration access protocol that each driver with forms installs (UEFI 2.10,
// section 35.5). Declared here until the platform's declarations carry it.

#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

using EFI_BROWSER_ACTION = UINTN;
using EFI_BROWSER_ACTION_REQUEST = UINTN;
using EFI_QUESTION_ID = UINT16;

struct EFI_IFR_TYPE_VALUE {
  UINT8 Bytes[22];
};
static_assert(sizeof(EFI_IFR_TYPE_VALUE) == 22);

struct EFI_HII_CONFIG_ACCESS_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x330D4706, 0xF2A0, 0x4E4F, {0xA3, 0x69, 0xB6, 0x6F, 0xA8, 0xD5, 0x43, 0x85}};

  EFI_STATUS(EFIAPI* ExtractConfig)
  (const EFI_HII_CONFIG_ACCESS_PROTOCOL* self, EFI_CONST_STRING request, EFI_STRING* progress, EFI_STRING* results);
  EFI_STATUS(EFIAPI* RouteConfig)
  (const EFI_HII_CONFIG_ACCESS_PROTOCOL* self, EFI_CONST_STRING configuration, EFI_STRING* progress);
  EFI_STATUS(EFIAPI* Callback)
  (const EFI_HII_CONFIG_ACCESS_PROTOCOL* self, EFI_BROWSER_ACTION action, EFI_QUESTION_ID questionId, UINT8 type,
   EFI_IFR_TYPE_VALUE* value, EFI_BROWSER_ACTION_REQUEST* actionRequest);
};
