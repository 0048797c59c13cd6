#pragma once
// Look-ups in the platform's tables and a chipset register the engine clears before a reset.

#include "platform/uefi/types.h"

// The vendor table of the configuration-table entry with this GUID, or NULL.
void* FindConfigTable(const EFI_GUID* guid);
// Moves *hob to the next UEFI capsule HOB (type 0x000B) after it; EFI_NOT_FOUND at the end
// of the list (type 0xFFFF).
EFI_STATUS FindNextCapsuleHob(const void** hob);
// A driver's display name for a controller (or for a child of it); TRUE when one answered.
BOOLEAN GetControllerDisplayName(EFI_HANDLE controller, EFI_HANDLE child, CHAR16** name, BOOLEAN* isChild);
// Clears bit 1 of register 0x84 of the second CMOS bank.
void ClearCmosResetFlag();
