#pragma once
// The engine's tables built from the setup data and the HII forms of every driver, and kept
// current while form sets come and go.

#include "engine/forms/tables/records.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

extern FORM_SET_ENTRY* gFormSetEntries;
extern UINTN gFormSetCount;
extern EFI_HII_HANDLE* gHiiHandleList;
extern UINTN gHiiHandleCount;
extern UINT64 gDynamicFormSetCount;

// While SendForm runs, only these handles are loaded.
extern EFI_HII_HANDLE* gSendFormHandles;
extern UINTN gSendFormHandleCount;

inline constexpr EFI_GUID kDynamicPageCountGuid = {
    0xB63BF800, 0xF267, 0x4F55, {0x92, 0x17, 0xE9, 0x7F, 0xB3, 0xB6, 0x98, 0x46}};

EFI_STATUS LoadFormSetTables();
EFI_STATUS FreeFormSetTables();
// A copy of the list's first forms package when its first opcode is FORM_SET; NULL otherwise.
UINT8* ExportFormsPackage(EFI_HII_HANDLE handle, UINTN* size);
EFI_HII_HANDLE* ListHiiHandles(UINTN* count);
EFI_STATUS ReadFormSetClass(FORM_SET_ENTRY* entry);
UINTN FindFormSetIndex(const PAGE_ID_RECORD* pageId, UINT16 formSetClass, UINT16 subClass, UINT16 formId);
EFI_STATUS ParseFormSetIntoTables(FORM_SET_ENTRY* entry);
// The first page with a handle, the form id and a page-id record of the GUID.
EFI_STATUS FindPageByGuidAndFormId(const EFI_GUID* guid, UINT16 formId, UINT16* page);
// Links into other form sets: the REF's question, a REF3's form set by GUID, a REF4's and
// a REF5's by the device path of the driver that published it.
EFI_STATUS ResolveCrossFormSetLinks(UINT32 pageNumber, CONTROL_RECORD* control);
// The device path of the driver that published the package list.
EFI_STATUS GetHiiHandleDevicePath(EFI_HII_HANDLE handle, EFI_DEVICE_PATH_PROTOCOL** path);
// A new pool string, or NULL when the firmware cannot convert paths.
CHAR16* DevicePathToTextString(const EFI_DEVICE_PATH_PROTOCOL* path);
// Removed pages (handle 0xFFFF) become pages of no form set.
EFI_STATUS PurgeRemovedPages();
