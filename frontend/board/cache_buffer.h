#pragma once
// The board data reads and writes the values being edited, not NVRAM: what changes here is
// saved with the rest of setup.

#include "platform/uefi/types.h"

// The live cache buffer of a variable, or NULL when the setup services, the variable or at
// least `needed` bytes of it are missing, so that callers index only bytes that exist.
UINT8* GetCacheBuffer(const CHAR16* name, const EFI_GUID& guid, UINTN needed);
