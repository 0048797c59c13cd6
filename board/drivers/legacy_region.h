#pragma once
// The legacy-region copy protocol of the board's compatibility module: tables that a legacy
// operating system looks for (the ACPI and SMBIOS entry points) are copied into memory below
// 1 MiB, each at the alignment asked for. Under OVMF, QEMU's E and F segments drop writes (a
// byte written there reads back 0xFF), so the region is a page below 1 MiB that the board
// allocates and reserves.
// Offered only while the board's Legacy BIOS protocol is there.

#include "platform/uefi/types.h"

inline constexpr UINTN kLegacyRegionBytes = 4096;

// Over the region given (tests hand their own buffer). Copies of equal bytes share one place,
// so a copy made before every boot does not use the region up.
EFI_STATUS InstallLegacyRegionCopyAt(UINT8* region, UINTN size, void (*log)(const char* line));
// Over a page below 1 MiB. EFI_NOT_STARTED when there is no Legacy BIOS protocol.
EFI_STATUS InstallLegacyRegionCopy(void (*log)(const char* line));

// Each copy with its address and its first bytes, or "zeroed" once every byte of it is 0, as
// one text for a log line; "no tables copied" when there is none.
void DescribeLegacyRegion(char* text, UINTN size);
