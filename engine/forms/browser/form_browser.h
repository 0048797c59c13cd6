#pragma once
// The engine's EFI_FORM_BROWSER2_PROTOCOL (UEFI 2.10, section 35.6): other drivers show their
// forms through SendForm and reach the engine's copy of their variables through
// BrowserCallback while the engine calls them back.

#include "platform/uefi/form_browser.h"

extern EFI_FORM_BROWSER2_PROTOCOL gFormBrowser2;

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL* self, EFI_HII_HANDLE* handles, UINTN handleCount,
                           const EFI_GUID* formSetGuid, UINT16 formId, const EFI_SCREEN_DESCRIPTOR* screenDimensions,
                           EFI_BROWSER_ACTION_REQUEST* actionRequest);
EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL* self, UINTN* resultsDataSize,
                                  EFI_STRING resultsData, BOOLEAN retrieveData, const EFI_GUID* variableGuid,
                                  const CHAR16* variableName);
// Removes a form browser that another driver installed before us.
void UninstallOtherFormBrowser();
// Fills the year into the engine's title and version strings in every language.
void FormatTitleVersionStrings();

// Set by nothing in the system yet: makes SendForm ask its caller for a reset.
extern UINT8 gSendFormResetRequested;
