#pragma once
// The board's badge on the logo screen: one picture through the OEM badging protocol, handed
// out as a new pool copy that the caller frees.

#include "platform/uefi/types.h"

EFI_STATUS InstallBadging(const UINT8* picture, UINTN size);
