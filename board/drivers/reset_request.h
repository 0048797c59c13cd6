#pragma once
// The board's RESET_REQUEST_PROTOCOL. The memory is trained for the modules that were there at
// the last power-on; when the amount differs from the one "BoardMemorySize" recorded then, the
// board asks for a cold reset, which the setup driver makes when it draws the logo screen, so
// that the next start trains the new modules. The first start records the amount and resets
// nothing.

#include "platform/uefi/types.h"

inline constexpr EFI_GUID kBoardResetRequestGuid = {
    0x8D3F1B62, 0x4E07, 0x4C9A, {0xB5, 0x1D, 0x72, 0x0E, 0x6A, 0xC4, 0x39, 0x8F}};
// u32, the megabytes found at the last power-on.
inline constexpr const CHAR16* kBoardMemorySizeName = u"BoardMemorySize";

// Records memoryMb and installs the protocol, with a cold reset requested when the recorded
// amount differs; the request is written through log.
EFI_STATUS InstallResetRequest(UINT32 memoryMb, void (*log)(const char* line));
