#pragma once
// The build-time setup data: a GUID-tagged freeform section of the driver's own firmware file,
// read once at start-up and never freed.

#include "platform/uefi/types.h"

inline constexpr EFI_GUID SETUP_DATA_SECTION_GUID = {
    0xFE612B72, 0x203C, 0x47B1, {0x85, 0x60, 0xA6, 0x6D, 0x94, 0x6E, 0xB3, 0x71}};

// The first byte after the section's GUID, and the bytes that follow it.
extern const UINT8* gSetupData;
extern UINTN gSetupDataSize;

EFI_STATUS FindSetupData(EFI_HANDLE imageHandle);
