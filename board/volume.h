#pragma once
// Where the board keeps the setup volume.

#include "platform/uefi/types.h"

// Reads the whole volume into a pool buffer that stays allocated: the DXE core dispatches
// from it in place.
EFI_STATUS LoadSetupVolume(EFI_HANDLE boardImage, void** volume, UINTN* size);
