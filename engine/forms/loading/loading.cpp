#include "engine/forms/loading/loading.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/loading/notifications.h"
#include "engine/forms/loading/setup_pages.h"
#include "engine/forms/parser/parser.h"
#include "engine/forms/parser/refresh.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/callbacks.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path_to_text.h"

using namespace ifr;

FORM_SET_ENTRY* gFormSetEntries = nullptr;
UINTN gFormSetCount = 0;
EFI_HII_HANDLE* gHiiHandleList = nullptr;
UINTN gHiiHandleCount = 0;
UINT64 gDynamicFormSetCount = 0;
EFI_HII_HANDLE* gSendFormHandles = nullptr;
UINTN gSendFormHandleCount = 0;

namespace {

constexpr UINTN kListHeaderSize = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
constexpr UINTN kPackageHeaderSize = sizeof(EFI_HII_PACKAGE_HEADER);
constexpr UINTN kSetupFormSetSize = 23;
constexpr UINTN kSetupRefSize = 15;

EFI_HII_PACKAGE_HEADER PackageHeaderAt(const UINT8* bytes) {
  EFI_HII_PACKAGE_HEADER header;
  memcpy(&header, bytes, sizeof(header));
  return header;
}

UINT64 HandleValue(EFI_HII_HANDLE handle) { return reinterpret_cast<UINTN>(handle); }

const UINT8* FormSetOpcode(const FORM_SET_ENTRY& entry) {
  if (entry.Package == nullptr || PackageHeaderAt(entry.Package).Length() <= kPackageHeaderSize + 2) return nullptr;
  const UINT8* op = entry.Package + kPackageHeaderSize;
  return OpCode(op) == kFormSet ? op : nullptr;
}

// The setup data's own form set: a package with a FORM_SET of the platform's GUID and room
// for one REF per setup-data page.
UINT8* BuildSetupDataPackage(UINTN pages, UINTN* size) {
  *size = kPackageHeaderSize + kSetupFormSetSize + kSetupRefSize * pages;
  auto* package = static_cast<UINT8*>(PoolAllocZero(*size));
  if (package == nullptr) return nullptr;
  const UINT32 lengthAndType = static_cast<UINT32>(*size) | (UINT32{EFI_HII_PACKAGE_FORMS} << 24);
  memcpy(package, &lengthAndType, sizeof(lengthAndType));
  UINT8* formSet = package + kPackageHeaderSize;
  formSet[0] = kFormSet;
  formSet[1] = static_cast<UINT8>(kSetupFormSetSize);
  if (gSetupDataHeader != nullptr) memcpy(formSet + 2, &gSetupDataHeader->PlatformFormSetGuid, sizeof(EFI_GUID));
  return package;
}

void FreeEntries() {
  for (UINTN i = 0; i < gFormSetCount; ++i) {
    if (gFormSetEntries[i].Package != nullptr) IgnoreStatus(FreePoolAndClear(&gFormSetEntries[i].Package));
  }
  IgnoreStatus(FreePoolAndClear(&gFormSetEntries));
  gFormSetCount = 0;
  IgnoreStatus(FreePoolAndClear(&gHiiHandleList));
  gHiiHandleCount = 0;
  IgnoreStatus(FreePoolAndClear(&gSetupPageGuids));
  gSetupPageGuidCount = 0;
}

EFI_STATUS ExportAllFormSets() {
  UINTN count = 0;
  EFI_HII_HANDLE* handles = nullptr;
  if (gSendFormHandles != nullptr) {
    handles = static_cast<EFI_HII_HANDLE*>(PoolAlloc(gSendFormHandleCount * sizeof(EFI_HII_HANDLE) + 1));
    if (handles == nullptr) return EFI_OUT_OF_RESOURCES;
    memcpy(handles, gSendFormHandles, gSendFormHandleCount * sizeof(EFI_HII_HANDLE));
    count = gSendFormHandleCount;
  } else {
    handles = ListHiiHandles(&count);
  }
  gFormSetEntries = PoolAllocZeroArray<FORM_SET_ENTRY>(count + 1);
  gHiiHandleList = PoolAllocZeroArray<EFI_HII_HANDLE>(count + 1);
  if (gFormSetEntries == nullptr || gHiiHandleList == nullptr) {
    IgnoreStatus(FreePoolAndClear(&handles));
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN taken = 0;
  for (UINTN i = 0; i < count; ++i) {
    UINTN size = 0;
    UINT8* package = ExportFormsPackage(handles[i], &size);
    if (package == nullptr) continue;
    FORM_SET_ENTRY& entry = gFormSetEntries[taken];
    entry.Package = package;
    entry.ExportSize = size;
    entry.Handle = HandleValue(handles[i]);
    IgnoreStatus(ReadFormSetClass(&entry));
    gHiiHandleList[taken++] = handles[i];
  }
  IgnoreStatus(FreePoolAndClear(&handles));
  gHiiHandleCount = taken;
  gFormSetCount = taken + 1;
  return EFI_SUCCESS;
}

// Every control of every page, once the page table is joined.
void ResolveAllLinks() {
  const UINT32 pages = PageCount();
  for (UINT32 number = 0; number < pages; ++number) {
    UINT32 count = 0;
    if (EFI_ERROR(GetPageControlCount(number, &count))) continue;
    for (UINT32 i = 0; i < count; ++i) {
      CONTROL_RECORD* control = nullptr;
      if (!EFI_ERROR(GetPageControl(number, i, &control))) IgnoreStatus(ResolveCrossFormSetLinks(number, control));
    }
  }
}

}  // namespace

EFI_HII_HANDLE* ListHiiHandles(UINTN* count) {
  *count = 0;
  if (gHiiDatabase == nullptr) return nullptr;
  UINTN size = 0;
  EFI_STATUS status = gHiiDatabase->ListPackageLists(gHiiDatabase, 0 /* all types */, nullptr, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL || size == 0) return nullptr;
  auto* handles = static_cast<EFI_HII_HANDLE*>(PoolAllocZero(size));
  if (handles == nullptr) return nullptr;
  status = gHiiDatabase->ListPackageLists(gHiiDatabase, 0, nullptr, &size, handles);
  if (status == EFI_BUFFER_TOO_SMALL) {
    IgnoreStatus(FreePoolAndClear(&handles));
    handles = static_cast<EFI_HII_HANDLE*>(PoolAllocZero(size));
    if (handles == nullptr) return nullptr;
    status = gHiiDatabase->ListPackageLists(gHiiDatabase, 0, nullptr, &size, handles);
  }
  if (EFI_ERROR(status)) {
    IgnoreStatus(FreePoolAndClear(&handles));
    return nullptr;
  }
  *count = size / sizeof(EFI_HII_HANDLE);
  return handles;
}

UINT8* ExportFormsPackage(EFI_HII_HANDLE handle, UINTN* size) {
  *size = 0;
  if (gHiiDatabase == nullptr) return nullptr;
  UINTN listSize = 0;
  if (gHiiDatabase->ExportPackageLists(gHiiDatabase, handle, &listSize, nullptr) != EFI_BUFFER_TOO_SMALL)
    return nullptr;
  auto* list = static_cast<UINT8*>(PoolAllocZero(listSize));
  if (list == nullptr) return nullptr;
  if (EFI_ERROR(gHiiDatabase->ExportPackageLists(gHiiDatabase, handle, &listSize,
                                                 reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list)))) {
    IgnoreStatus(FreePoolAndClear(&list));
    return nullptr;
  }
  UINT8* forms = nullptr;
  UINT32 declared = 0;
  if (listSize >= kListHeaderSize) memcpy(&declared, list + 16, sizeof(declared));
  const UINTN end = declared < listSize ? declared : listSize;
  for (UINTN at = kListHeaderSize; at + kPackageHeaderSize <= end;) {
    const EFI_HII_PACKAGE_HEADER header = PackageHeaderAt(list + at);
    if (header.Type() == EFI_HII_PACKAGE_END || header.Length() < kPackageHeaderSize || header.Length() > end - at)
      break;
    if (header.Type() == EFI_HII_PACKAGE_FORMS) {
      forms = static_cast<UINT8*>(PoolAlloc(header.Length()));
      if (forms != nullptr) memcpy(forms, list + at, header.Length());
      *size = listSize;
      // Only forms that open with their FORM_SET are loaded.
      if (forms != nullptr && (header.Length() < kPackageHeaderSize + 2 || forms[kPackageHeaderSize] != kFormSet)) {
        IgnoreStatus(FreePoolAndClear(&forms));
        *size = 0;
      }
      break;
    }
    at += header.Length();
  }
  IgnoreStatus(FreePoolAndClear(&list));
  return forms;
}

EFI_STATUS ReadFormSetClass(FORM_SET_ENTRY* entry) {
  entry->Class = 0;
  entry->SubClass = 0;
  const UINT8* formSet = FormSetOpcode(*entry);
  if (formSet == nullptr || !IsWalkableFormsPackage(entry->Package, PackageHeaderAt(entry->Package).Length())) {
    return EFI_SUCCESS;
  }
  const UINT8* end = SkipScope(formSet);
  for (const UINT8* op = NextOp(formSet); op < end; op = NextOp(op)) {
    if (OpCode(op) != kGuid) continue;
    // The class comes first and the subclass after it: only the subclass ends the scan, so
    // that a form set's entry and its pages' page-id records agree on both.
    if (Field<UINT8>(op, 18) == kClassExtension) entry->Class = Field<UINT16>(op, 19);
    if (Field<UINT8>(op, 18) == kSubClassExtension) {
      entry->SubClass = Field<UINT16>(op, 19);
      break;
    }
  }
  return EFI_SUCCESS;
}

UINTN FindFormSetIndex(const PAGE_ID_RECORD* pageId, UINT16 formSetClass, UINT16 subClass, UINT16 formId) {
  const UINTN last = gFormSetCount == 0 ? 0 : gFormSetCount - 1;
  for (UINTN i = 0; i < last && pageId != nullptr; ++i) {
    const FORM_SET_ENTRY& entry = gFormSetEntries[i];
    const UINT8* formSet = FormSetOpcode(entry);
    if (formSet == nullptr || entry.Class != formSetClass || entry.SubClass != subClass) continue;
    EFI_GUID guid;
    memcpy(&guid, formSet + 2, sizeof(guid));
    if (!(guid == pageId->FormSetGuid)) continue;
    const UINT8* end = SkipScope(formSet);
    for (const UINT8* op = NextOp(formSet); op < end; op = NextOp(op)) {
      if ((OpCode(op) == kForm || OpCode(op) == kFormMap) && Field<UINT16>(op, 2) == formId) return i;
    }
  }
  return last;
}

EFI_STATUS LoadFormSetTables() {
  if (gParseTables.Active || gFormSetEntries != nullptr || gControlData != nullptr) IgnoreStatus(FreeFormSetTables());
  gRootLinkCount = 0;
  RETURN_IF_ERROR(RegisterPackageNotifications());
  RETURN_IF_ERROR(ExportAllFormSets());
  UINTN setupSize = 0;
  const UINT32 setupPages = PageCount();
  FORM_SET_ENTRY& setupEntry = gFormSetEntries[gFormSetCount - 1];
  setupEntry.Package = BuildSetupDataPackage(setupPages, &setupSize);
  if (setupEntry.Package == nullptr) return EFI_OUT_OF_RESOURCES;
  setupEntry.Handle = gFormSetCount > 1 ? gFormSetEntries[0].Handle : 0;
  gPlatformFormSetHandle = setupEntry.Handle;

  // The setup data's variables keep their slots; their page ids come along.
  const SetupDataPages setup = SetupDataPages::Capture();
  RETURN_IF_ERROR(StartParseTables());
  if (setup.Page(0) == nullptr) {
    const PAGE_RECORD root = {};
    RETURN_IF_ERROR(AppendToOffsetList(&gParseTables.RootPage, &root, sizeof(root)));
  }
  TableView setupVariables;
  setupVariables.List = gSetupVariableList;
  setupVariables.ListSize = gTableBounds.VariableListSize;
  setupVariables.Base = reinterpret_cast<const UINT8*>(gSetupVariableList);
  setupVariables.BaseSize = gTableBounds.VariableListSize;
  for (UINT32 slot = 0; slot < setupVariables.Count(); ++slot) {
    const auto* record = reinterpret_cast<const VARIABLE_RECORD*>(setupVariables.Record(slot, sizeof(VARIABLE_RECORD)));
    if (record != nullptr) RETURN_IF_ERROR(AppendVariableRecord(record));
  }
  TableView setupPageIds;
  setupPageIds.List = gSetupPageIdList;
  setupPageIds.ListSize = gTableBounds.PageIdListSize;
  setupPageIds.Base = reinterpret_cast<const UINT8*>(gSetupPageIdList);
  setupPageIds.BaseSize = gTableBounds.PageIdListSize;
  const UINT32 pageIds = setupPageIds.Count();
  const UINT8* firstPageId = setupPageIds.Record(0, sizeof(PAGE_ID_RECORD));
  for (UINT32 i = 0; i < pageIds && firstPageId != nullptr; ++i) {
    const UINTN offset = static_cast<UINTN>(firstPageId - setupPageIds.Base) + i * sizeof(PAGE_ID_RECORD);
    if (offset + sizeof(PAGE_ID_RECORD) > setupPageIds.BaseSize) break;
    PAGE_ID_RECORD record;
    memcpy(&record, setupPageIds.Base + offset, sizeof(record));
    RETURN_IF_ERROR(AppendPageIdRecord(&record));
  }
  if (pageIds != 0 && firstPageId != nullptr) {
    gSetupPageGuids = PoolAllocZeroArray<EFI_GUID>(pageIds);
    if (gSetupPageGuids == nullptr) return EFI_OUT_OF_RESOURCES;
    for (UINT32 i = 0; i < pageIds; ++i) {
      PAGE_ID_RECORD record;
      memcpy(&record, firstPageId + i * sizeof(PAGE_ID_RECORD), sizeof(record));
      gSetupPageGuids[i] = record.FormSetGuid;
    }
    gSetupPageGuidCount = pageIds;
  }

  if (setup.Page(0) != nullptr) RETURN_IF_ERROR(CopySetupDataPages(setup, &setupEntry));

  // Every other form set is parsed from its IFR.
  UINT64 parsed = 0;
  for (UINTN i = 0; i + 1 < gFormSetCount; ++i) {
    if (gFormSetEntries[i].Loaded) continue;
    const EFI_STATUS status = ParseFormSet(&gFormSetEntries[i]);
    if (status == EFI_SUCCESS) ++parsed;
    if (EFI_ERROR(status) && status != EFI_ABORTED) {
      DebugPrint("setup: a form set was not loaded (%llx)\n", static_cast<unsigned long long>(StatusValue(status)));
    }
  }
  gDynamicFormSetCount = parsed;
  RETURN_IF_ERROR(FinishPageIdTable());
  RETURN_IF_ERROR(FinishVariableTable());
  RETURN_IF_ERROR(FinishPageTable());
  ResolveAllLinks();
  WriteDynamicPageCount();
  return EFI_SUCCESS;
}

EFI_STATUS FreeFormSetTables() {
  UnregisterPackageNotifications();
  DiscardPackageNotifications();
  FreeRefreshEvents();
  FreeEntries();
  FreeTableBlocks();
  gRootLinkCount = 0;
  return EFI_SUCCESS;
}

EFI_STATUS ParseFormSetIntoTables(FORM_SET_ENTRY* entry) {
  RETURN_IF_ERROR(PrepareTablesForParsing());
  const EFI_STATUS status = ParseFormSet(entry);
  RETURN_IF_ERROR(FinishPageIdTable());
  RETURN_IF_ERROR(FinishVariableTable());
  // The front end's form pages point into the old page block until they are rebound, so it
  // is freed only after that.
  UINT8* previous = nullptr;
  RETURN_IF_ERROR(FinishPageTable(&previous));
  ResolveAllLinks();
  IgnoreStatus(RebindFrontEndFormPages());
  IgnoreStatus(FreePoolAndClear(&previous));
  return status;
}

EFI_STATUS PurgeRemovedPages() {
  if (gPageBase == nullptr || gFormSetCount == 0) return EFI_UNSUPPORTED;
  const UINT32 pages = PageCount();
  for (UINT32 number = 0; number < pages; ++number) {
    PAGE_RECORD* page = PageAt(number);
    if (page != nullptr && page->Handle == kRemovedFormSet) page->Handle = kNoFormSet;
  }
  const PAGE_RECORD* root = PageAt(0);
  for (UINT32 i = 0; root != nullptr && i < root->ControlCount; ++i) {
    CONTROL_RECORD* link = ControlAtOffset(root->ControlOffsets[i]);
    if (link != nullptr && link->Handle == kRemovedFormSet) link->Handle = kNoFormSet;
  }
  return EFI_SUCCESS;
}

EFI_STATUS FindPageByGuidAndFormId(const EFI_GUID* guid, UINT16 formId, UINT16* page) {
  const UINT32 pages = PageCount();
  if (gPageBase == nullptr || PageIdTable().Count() == 0) return EFI_INVALID_PARAMETER;
  for (UINT32 number = 1; number < pages; ++number) {
    const PAGE_RECORD* record = PageAt(number);
    if (record == nullptr || record->Handle == kNoFormSet || record->Handle == kRemovedFormSet ||
        record->FormId != formId) {
      continue;
    }
    const PAGE_ID_RECORD* id = GetPageIdRecord(record->PageIdIndex);
    if (id != nullptr && id->FormSetGuid == *guid) {
      *page = static_cast<UINT16>(number);
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS GetHiiHandleDevicePath(EFI_HII_HANDLE handle, EFI_DEVICE_PATH_PROTOCOL** path) {
  *path = nullptr;
  if (gHiiDatabase == nullptr) return EFI_NOT_READY;
  EFI_HANDLE driver = nullptr;
  RETURN_IF_ERROR(gHiiDatabase->GetPackageListHandle(gHiiDatabase, handle, &driver));
  *path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(driver);
  return *path != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
}

CHAR16* DevicePathToTextString(const EFI_DEVICE_PATH_PROTOCOL* path) {
  auto* toText = LocateProtocol<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL>();
  if (toText == nullptr || path == nullptr) return nullptr;
  return toText->ConvertDevicePathToText(path, FALSE, FALSE);
}

namespace {

// The text of the path of the driver that published a page's form set; NULL when unknown.
CHAR16* PageDevicePathText(const PAGE_RECORD* page) {
  EFI_DEVICE_PATH_PROTOCOL* path = nullptr;
  if (EFI_ERROR(GetHiiHandleDevicePath(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(page->Handle)), &path))) {
    return nullptr;
  }
  return DevicePathToTextString(path);
}

// The first page of the form whose driver's path reads `text`, else the first page of any form
// whose driver's path reads it; 0 when none. A REF4 or REF5 names a device and a form of it,
// so the form id decides between the device's pages.
UINT16 FindPageByDevicePathText(const CHAR16* text, UINT16 formId) {
  UINT16 anyForm = 0;
  UINT64 lastHandle = kNoFormSet;
  bool lastMatched = false;
  for (UINT32 number = 1, pages = PageCount(); number < pages; ++number) {
    const PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || page->Handle == kNoFormSet || page->Handle == kRemovedFormSet) continue;
    // Consecutive pages share a form set: convert its path once.
    if (page->Handle != lastHandle) {
      CHAR16* pageText = PageDevicePathText(page);
      lastMatched = pageText != nullptr && CompareString(pageText, text) == 0;
      IgnoreStatus(FreePoolAndClear(&pageText));
      lastHandle = page->Handle;
    }
    if (!lastMatched) continue;
    if (page->FormId == formId) return static_cast<UINT16>(number);
    if (anyForm == 0) anyForm = static_cast<UINT16>(number);
  }
  return anyForm;
}

// The page named by a device-path string of the control's form set; 0 when the string is
// missing or empty or no page matches.
UINT16 FindPageByDevicePathString(const CONTROL_RECORD* control, UINT16 stringId, UINT16 formId) {
  if (stringId == 0) return 0;
  CHAR16* text =
      GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control->Handle)), stringId, nullptr);
  const UINT16 page = text != nullptr && text[0] != 0 ? FindPageByDevicePathText(text, formId) : 0;
  IgnoreStatus(FreePoolAndClear(&text));
  return page;
}

bool PageHoldsQuestion(UINT32 pageNumber, UINT16 question) {
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(pageNumber, &count))) return false;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_RECORD* other = nullptr;
    if (!EFI_ERROR(GetPageControl(pageNumber, i, &other)) && other != nullptr && other->QuestionId == question) {
      return true;
    }
  }
  return false;
}

// A REF5 keeps its link in its value: {question id, form id, form set GUID, device-path string id}.
#pragma pack(push, 1)
struct HiiRef {
  UINT16 QuestionId;
  UINT16 FormId;
  EFI_GUID FormSetGuid;
  UINT16 DevicePath;
};
#pragma pack(pop)
static_assert(sizeof(HiiRef) == 22);

void ResolveValueLink(UINT32 pageNumber, CONTROL_RECORD* control) {
  HiiRef ref;
  memcpy(&ref, control->StandardDefault(), sizeof(ref));
  UINT16 destination = FindPageByDevicePathString(control, ref.DevicePath, ref.FormId);
  if (destination == 0 && !(ref.FormSetGuid == EFI_GUID{}) &&
      EFI_ERROR(FindPageByGuidAndFormId(&ref.FormSetGuid, ref.FormId, &destination))) {
    destination = 0;
  }
  // Question 0 names the form itself.
  if (destination != 0 && (ref.QuestionId == 0 || PageHoldsQuestion(destination, ref.QuestionId))) {
    control->DestinationPage = destination;
    control->RefQuestionId = ref.QuestionId;
    return;
  }
  control->DestinationPage = static_cast<UINT16>(pageNumber);
}

constexpr UINT8 kRef5Length = 13;
constexpr UINT8 kRef3Length = 33;
constexpr UINT8 kRef4Length = 35;

}  // namespace

EFI_STATUS ResolveCrossFormSetLinks(UINT32 pageNumber, CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  if (op == nullptr || OpCode(op) != kRef || control->Handle == kNoFormSet ||
      control->Handle == kEngineInternalHandle) {
    return EFI_SUCCESS;
  }
  const UINT8 length = OpLength(op);
  if (length == kRef5Length) {
    if (control->DefaultSize >= sizeof(HiiRef)) ResolveValueLink(pageNumber, control);
    return EFI_SUCCESS;
  }
  if (length <= 15) return EFI_SUCCESS;
  control->RefQuestionId = Field<UINT16>(op, 15);
  if (length < kRef3Length) return EFI_SUCCESS;
  const UINT16 formId = Field<UINT16>(op, 13);
  if (length >= kRef4Length && Field<UINT16>(op, 33) != 0) {
    const UINT16 destination = FindPageByDevicePathString(control, Field<UINT16>(op, 33), formId);
    control->DestinationPage = destination != 0 ? destination : static_cast<UINT16>(pageNumber);
    return EFI_SUCCESS;
  }
  EFI_GUID guid = {};
  memcpy(&guid, op + 17, sizeof(guid));
  if (guid == EFI_GUID{}) return EFI_SUCCESS;
  UINT16 destination = 0;
  if (!EFI_ERROR(FindPageByGuidAndFormId(&guid, formId, &destination))) {
    control->DestinationPage = destination;
    PAGE_RECORD* target = PageAt(destination);
    if (target != nullptr) target->ParentPage = static_cast<UINT16>(pageNumber);
  }
  // Otherwise the form id was looked up in the holding page's own form set by the parser.
  return EFI_SUCCESS;
}
