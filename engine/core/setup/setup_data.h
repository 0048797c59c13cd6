#pragma once
// The build-time setup data: a GUID-tagged freeform section of the driver's own firmware file,
// read once at start-up and never freed.

#include "engine/forms/tables/records.h"
#include "platform/protocols/setup_variables.h"
#include "platform/uefi/types.h"

inline constexpr EFI_GUID SETUP_DATA_SECTION_GUID = {
    0xFE612B72, 0x203C, 0x47B1, {0x85, 0x60, 0xA6, 0x6D, 0x94, 0x6E, 0xB3, 0x71}};

// The first byte after the section's GUID, and the bytes that follow it.
extern const UINT8* gSetupData;
extern UINTN gSetupDataSize;

EFI_STATUS FindSetupData(EFI_HANDLE imageHandle);

struct SETUP_DATA_HEADER {
  UINT8 Uninterpreted[20];
  EFI_GUID PlatformFormSetGuid;
  UINT8 Uninterpreted36[4];
  UINT32 ScreenStringsOffset;
  UINT32 PageListOffset;
  UINT32 ControlAreaOffset;
  UINT32 VariableListOffset;
  UINT32 PackageLengthTableOffset;
  UINT32 SpecialVariableListOffset;
  UINT32 PageIdListOffset;
};
static_assert(sizeof(SETUP_DATA_HEADER) == 68);
static_assert(offsetof(SETUP_DATA_HEADER, PlatformFormSetGuid) == 20);
static_assert(offsetof(SETUP_DATA_HEADER, ScreenStringsOffset) == 40);
static_assert(offsetof(SETUP_DATA_HEADER, PageIdListOffset) == 64);

struct SCREEN_STRINGS_RECORD {
  UINT8 Uninterpreted[8];
  UINT16 TitleStringId;
  UINT16 VersionStringId;
};
static_assert(offsetof(SCREEN_STRINGS_RECORD, TitleStringId) == 8);

// One entry per page-id record from index 1 on; the first u32 is the length of the forms
// package the setup data were built from.
struct PACKAGE_LENGTH_ENTRY {
  UINT32 PackageLength;
  UINT32 Reserved;
};
static_assert(sizeof(PACKAGE_LENGTH_ENTRY) == 8);

extern const SETUP_DATA_HEADER* gSetupDataHeader;
extern SCREEN_STRINGS_RECORD* gScreenStrings;
extern const PACKAGE_LENGTH_ENTRY* gPackageLengthTable;
extern UINTN gPackageLengthTableSize;

// Points the engine's tables at the setup data; EFI_VOLUME_CORRUPTED when an offset leads
// outside them.
EFI_STATUS ParseSetupDataHeader();
EFI_STATUS GetPageRecord(UINT32 pageIndex, PAGE_RECORD** record);
BOOLEAN IsModalPage(UINT32 pageIndex);
// Copies the built-in defaults of a page's controls into the default caches (and into the
// current values for slots above lowestSlot).
EFI_STATUS StoreControlDefaults(const PAGE_RECORD* page, UINT32 lowestSlot);
// A lowest slot that no slot is above: only the default caches are written.
inline constexpr UINT32 kDefaultsOnly = 0xFFFFFFFF;
// StoreControlDefaults for page pageNumber of the page list, with that page made current for
// the while, since its form set decides which questions are name/value ones and have no offset.
EFI_STATUS StorePageDefaults(UINT32 pageNumber, UINT32 lowestSlot);
