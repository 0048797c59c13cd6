#pragma once
// A compatibility module for the reference board, off unless the variable "BoardLegacyBios"
// (kBoardLegacyBiosGuid) holds a non-zero byte: a Legacy BIOS protocol over a small BBS table
// (a floppy the module ignores, two hard disks, an optical drive and a network ROM), each
// device on a handle of its own. A legacy boot boots nothing; it writes the class it was asked
// for and every entry's priority to the log, so that what the setup driver decided can be seen
// from outside.

#include "platform/uefi/types.h"

inline constexpr EFI_GUID kBoardLegacyBiosGuid = {
    0x6B1E0C2A, 0x54D3, 0x4F7E, {0x9A, 0x61, 0x3C, 0x0F, 0x85, 0x2D, 0x19, 0xB4}};

// The BBS indexes of the board's devices.
enum BoardBbsDevice : UINT16 {
  kBoardBbsFloppy = 0,
  kBoardBbsDisk0 = 1,
  kBoardBbsDisk1 = 2,
  kBoardBbsOptical = 3,
  kBoardBbsNetwork = 4,
  kBoardBbsCount = 5,
};

// The first legacy boot option's number; the disk, optical and network classes follow.
inline constexpr UINT16 kBoardLegacyFirstOption = 0x0100;

// When switched on: the devices, the protocol, a legacy Boot#### for each class that has none
// and a "LegacyDevOrder" when there is none. EFI_NOT_STARTED when switched off.
EFI_STATUS InstallBoardLegacyBios(void (*log)(const char* line));
