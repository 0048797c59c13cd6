#pragma once
// What the board and the setup driver both know of the board's setup forms: their form set, the
// vendor GUID of "Setup", and the two images of default values that the board stores for setup.

#include "platform/uefi/types.h"

// The board's own form set, whose forms become setup's tabs.
inline constexpr EFI_GUID kSetupFormSetGuid = {
    0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};

// "Setup" and the other variables of the board's setup forms, the fan settings among them.
inline constexpr EFI_GUID kSetupVariableGuid = {
    0xEC87D643, 0xEBA4, 0x4BB5, {0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9}};

// Whole variable stores in the firmware's NVRAM record format, one variable each: the standard
// and the manufacturing defaults of every setup variable.
inline constexpr EFI_GUID kDefaultsImageGuid = {
    0x4599D26F, 0x1A11, 0x49B8, {0xB9, 0x1F, 0x85, 0x87, 0x45, 0xCF, 0xF8, 0x24}};
inline constexpr const CHAR16* kStdDefaultsName = u"StdDefaults";
inline constexpr const CHAR16* kMfgDefaultsName = u"MfgDefaults";
