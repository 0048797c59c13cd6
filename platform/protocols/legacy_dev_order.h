#pragma once
// "LegacyDevOrder": the stored order of the legacy boot devices, which the setup engine
// edits and the legacy BIOS support of the board keeps.

#include "platform/uefi/types.h"

inline constexpr EFI_GUID kLegacyDevOrderGuid = {
    0xA56074DB, 0x65FE, 0x45F7, {0xBD, 0x21, 0x2D, 0x2B, 0xDD, 0x8E, 0x96, 0x52}};
inline constexpr const CHAR16* kLegacyDevOrderName = u"LegacyDevOrder";
