#pragma once
// The debug print: one 8-bit line through the status-code protocol, as an EFI_DEBUG_CODE
// carrying a string. The platform decides where such lines go; nothing reads them back,
// and no secret is ever passed to it.

#include "platform/uefi/types.h"

__attribute__((format(printf, 1, 2))) void DebugPrint(const char* format, ...);
