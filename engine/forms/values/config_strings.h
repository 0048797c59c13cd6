#pragma once
// UEFI configuration strings of the engine's variables (UEFI 2.10, section 35.2.1): the
// GUID/NAME/PATH header, OFFSET/WIDTH requests and VALUE answers, and the stores behind slots
// that go through configuration routing.

#include "engine/forms/tables/records.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

// Set while the engine itself calls configuration routing or a driver's configuration access.
extern UINT8 gBrowserCallFlag;

// The driver call in progress: its form set and variable slot. Pushing a null handle pops.
struct CALLBACK_CONTEXT {
  UINT64 Handle;
  UINT32 Slot;
};
inline constexpr UINTN kCallbackContextDepth = 10;
void PushCallbackContext(UINT64 hiiHandle, UINT32 slot);
CALLBACK_CONTEXT CurrentCallbackContext();

// A new pool string "GUID=...&NAME=...&PATH=..." for the variable; *header is replaced.
EFI_STATUS BuildConfigHeader(const VARIABLE_RECORD* variable, CHAR16** header, UINTN* length);
EFI_STATUS AppendOffsetWidth(CHAR16** string, UINTN* length, UINTN offset, UINTN width);
EFI_STATUS CheckConfigKeywordOrder(const CHAR16* string, BOOLEAN isNameValue);
// Hex digits to a little-endian number in a new buffer of *size bytes (at least `width`).
EFI_STATUS ConfigHexToBuffer(void** buffer, UINTN* size, const CHAR16* hex, UINTN width);
// A block of a buffer variable comes back as one little-endian number whatever its width, as
// it is sent.
EFI_STATUS ConfigBlockHexToBuffer(void** buffer, UINTN* size, const CHAR16* hex, UINTN width);
// header&OFFSET=0&WIDTH=size&VALUE=... of a buffer variable's cached bytes, through the
// routing's BlockToConfig; EFI_UNSUPPORTED for a name/value variable.
EFI_STATUS BuildCachedConfigResponse(const VARIABLE_RECORD* variable, const UINT8* bytes, UINTN size,
                                     const CHAR16* header, CHAR16** response);
// Writes the value of every OFFSET/WIDTH/VALUE block that lies inside the buffer.
EFI_STATUS ApplyConfigToCache(UINT8* buffer, UINTN size, const CHAR16* config);
