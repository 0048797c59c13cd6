#pragma once
// The access level that the power-on password granted: held in gSystemAccessLevel until the
// next reset and published for other drivers in the volatile variable "SystemAccess" (1 byte:
// 1 for the user level, 0 for the administrator).

#include "platform/uefi/types.h"

inline constexpr EFI_GUID kSystemAccessGuid = {
    0xE770BB69, 0xBCB4, 0x4D04, {0x9E, 0x97, 0x23, 0xFF, 0x94, 0x56, 0xFE, 0xAC}};
inline constexpr const CHAR16* kSystemAccessName = u"SystemAccess";

// Level 0 (none granted) is kept but not published.
EFI_STATUS SetSystemAccessLevel(UINT32 level);

// Keeps a level without publishing it (the UI override's prompt publishes its own). The
// forms engine's condition walk reads its own copy, so both are set here and nowhere else.
void RecordAccessLevel(UINT32 level);
