#pragma once
// EFI_FORM_BROWSER2_PROTOCOL (UEFI 2.10, section 35.6).

#include "platform/uefi/hii.h"
#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

using EFI_BROWSER_ACTION_REQUEST = UINTN;

struct EFI_SCREEN_DESCRIPTOR {
  UINTN LeftColumn;
  UINTN RightColumn;
  UINTN TopRow;
  UINTN BottomRow;
};

struct EFI_FORM_BROWSER2_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xB9D4C360, 0xBCFB, 0x4F9B, {0x92, 0x98, 0x53, 0xC1, 0x36, 0x98, 0x22, 0x58}};

  EFI_STATUS(EFIAPI* SendForm)
  (const EFI_FORM_BROWSER2_PROTOCOL* self, EFI_HII_HANDLE* handles, UINTN handleCount, const EFI_GUID* formSetGuid,
   UINT16 formId, const EFI_SCREEN_DESCRIPTOR* screenDimensions, EFI_BROWSER_ACTION_REQUEST* actionRequest);
  // retrieveData TRUE reads the browser's current data into resultsData; FALSE sets it.
  EFI_STATUS(EFIAPI* BrowserCallback)
  (const EFI_FORM_BROWSER2_PROTOCOL* self, UINTN* resultsDataSize, EFI_STRING resultsData, BOOLEAN retrieveData,
   const EFI_GUID* variableGuid, const CHAR16* variableName);
};
