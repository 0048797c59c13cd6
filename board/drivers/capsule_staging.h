#pragma once
// How the reference board hands an update capsule across a reset, as a platform's capsule
// update would: a staging area in the flash chip (kCapsuleStagingOffset) holds a boot mode and
// a capsule; at start the board copies the capsule to memory, puts the boot mode and a capsule
// HOB into a copy of the HOB list that replaces the firmware's in the configuration table, and
// erases the staging area, so that the next reset boots normally again.
//
//   staging area: "QIVSTAGE", u32 boot mode, u32 capsule length, then the capsule

#include "board/drivers/flash_disk.h"
#include "platform/uefi/types.h"

inline constexpr UINT64 kCapsuleStagingOffset = kFlashFirmwareRegion;

// EFI_NOT_FOUND when nothing is staged; the boot mode staged in *bootMode otherwise.
EFI_STATUS TakeStagedCapsule(UINT32* bootMode);
