#include "engine/forms/loading/notifications.h"

#include <string.h>

#include <utility>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/parser/parser.h"
#include "engine/forms/parser/refresh.h"
#include "engine/forms/tables/tables.h"
#include "platform/runtime/services.h"

PACKAGE_NOTIFY_QUEUE gPackageNotifyQueue = {};
UINT8 gPackagesChanged = 0;
UINT8 gApplyingPackageNotifications = 0;
UINT64 gRebuildHandle = 0;

namespace {

// The UEFI database's notification operations, which the platform's declarations leave open.
using RegisterNotifyFn = EFI_STATUS(EFIAPI*)(
    const EFI_HII_DATABASE_PROTOCOL* self, UINT8 packageType, const EFI_GUID* packageGuid,
    EFI_STATUS(EFIAPI* notify)(UINT8, const EFI_GUID*, const EFI_HII_PACKAGE_HEADER*, EFI_HII_HANDLE, UINTN),
    UINTN notifyType, EFI_HANDLE* notifyHandle);
using UnregisterNotifyFn = EFI_STATUS(EFIAPI*)(const EFI_HII_DATABASE_PROTOCOL* self, EFI_HANDLE notifyHandle);

EFI_HANDLE gNotifyHandles[3] = {};

// The page the front end showed when its form set went: shown again once the form set is back.
struct RESELECT_STATE {
  bool requested = false;
  UINT64 handle = 0;
  UINT16 formId = 0;
  UINT16 parent = 0;  // where the page was reached from, which the new one keeps
};
RESELECT_STATE gReselect;

// The first page of the handle with the form id, else the default parent.
UINT16 ReselectedPage() {
  const UINT32 pages = PageCount();
  for (UINT32 number = 1; number < pages; ++number) {
    const PAGE_RECORD* page = PageAt(number);
    if (page != nullptr && page->Handle == gReselect.handle && page->FormId == gReselect.formId) {
      return static_cast<UINT16>(number);
    }
  }
  return gDefaultParentPage;
}

void ShowReselectedPage() {
  if (!gReselect.requested) return;
  gReselect.requested = false;
  const UINT16 number = ReselectedPage();
  PAGE_RECORD* page = PageAt(number);
  if (page != nullptr && page->Handle == gReselect.handle && page->ParentPage == 0) page->ParentPage = gReselect.parent;
  IgnoreStatus(ShowFrontEndFormPage(number));
}

void Unlink(PACKAGE_NOTIFY_NODE* node) {
  if (node->Older != nullptr) node->Older->Newer = node->Newer;
  if (node->Newer != nullptr) node->Newer->Older = node->Older;
  if (gPackageNotifyQueue.Oldest == node) gPackageNotifyQueue.Oldest = node->Newer;
  if (gPackageNotifyQueue.Newest == node) gPackageNotifyQueue.Newest = node->Older;
  --gPackageNotifyQueue.Count;
  IgnoreStatus(FreePoolAndClear(&node->Package));
  IgnoreStatus(FreePoolAndClear(&node));
}

bool IsKnown(UINT64 handle) {
  for (UINTN i = 0; i + 1 < gFormSetCount; ++i) {
    if (gFormSetEntries[i].Handle == handle && gFormSetEntries[i].Package != nullptr) return true;
  }
  return false;
}

FORM_SET_ENTRY* EntryOf(UINT64 handle) {
  for (UINTN i = 0; i + 1 < gFormSetCount; ++i) {
    if (gFormSetEntries[i].Handle == handle) return &gFormSetEntries[i];
  }
  return nullptr;
}

EFI_STATUS Rebuild(UINT64 handle, UINT8** package, UINT64 exportSize) {
  IgnoreStatus(RemoveDynamicFormSet(handle));
  FORM_SET_ENTRY* entry = EntryOf(handle);
  if (entry == nullptr) return AddDynamicFormSet(handle, std::exchange(*package, nullptr), exportSize);
  gRebuildingFormSet = TRUE;
  gRebuildHandle = handle;
  entry->Package = std::exchange(*package, nullptr);
  entry->ExportSize = exportSize;
  entry->Loaded = 0;
  IgnoreStatus(ReadFormSetClass(entry));
  const UINT32 previous = VariableCount();
  const EFI_STATUS status = ParseFormSetIntoTables(entry);
  GrowValueCaches(handle, previous);
  if (status == EFI_SUCCESS) ++gDynamicFormSetCount;
  WriteDynamicPageCount();
  gRebuildingFormSet = FALSE;
  gRebuildHandle = 0;
  IgnoreStatus(PurgeRemovedPages());
  return status;
}

}  // namespace

void WriteDynamicPageCount() {
  IgnoreStatus(gRT->SetVariable(u"DynamicPageCount", &kDynamicPageCountGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS,
                                sizeof(gDynamicFormSetCount), &gDynamicFormSetCount));
  ReloadVariable(slot::kDynamicPageCount);
}

EFI_STATUS QueuePackageNotification(UINT64 handle, UINT64 type, UINT8* package, UINT64 exportSize) {
  auto* node = static_cast<PACKAGE_NOTIFY_NODE*>(PoolAllocZero(sizeof(PACKAGE_NOTIFY_NODE)));
  if (node == nullptr) {
    IgnoreStatus(FreePoolAndClear(&package));
    return EFI_OUT_OF_RESOURCES;
  }
  *node = {handle, type, package, exportSize, gPackageNotifyQueue.Newest, nullptr};
  if (gPackageNotifyQueue.Newest != nullptr) gPackageNotifyQueue.Newest->Newer = node;
  gPackageNotifyQueue.Newest = node;
  if (gPackageNotifyQueue.Oldest == nullptr) gPackageNotifyQueue.Oldest = node;
  ++gPackageNotifyQueue.Count;
  gPackagesChanged = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OnHiiPackageNotify(UINT8, const EFI_GUID*, const EFI_HII_PACKAGE_HEADER*, EFI_HII_HANDLE handle,
                                     UINTN notifyType) {
  UINT8* package = nullptr;
  UINTN size = 0;
  if (notifyType == kNotifyNewPackageList || notifyType == kNotifyAddPackage)
    package = ExportFormsPackage(handle, &size);
  return QueuePackageNotification(reinterpret_cast<UINTN>(handle), notifyType, package, size);
}

EFI_STATUS CoalescePackageNotifications() {
  // Newest first: the first node met for a handle decides, with what came before it.
  for (PACKAGE_NOTIFY_NODE* node = gPackageNotifyQueue.Newest; node != nullptr; node = node->Older) {
    const UINT64 handle = node->Handle;
    bool removedBefore = false;
    for (PACKAGE_NOTIFY_NODE* older = node->Older; older != nullptr;) {
      PACKAGE_NOTIFY_NODE* next = older->Older;
      if (older->Handle == handle) {
        if (older->Type == kNotifyRemovePackage) removedBefore = true;
        Unlink(older);
      }
      older = next;
    }
    const bool known = IsKnown(handle);
    const bool hasForms = node->Type != kNotifyRemovePackage && node->Package != nullptr;
    if (node->Type == kNotifyRemovePackage) {
      // A removal of what the tables never held changes nothing.
      if (!known) node->Type = 0;
    } else if (!hasForms) {
      // A list without forms: for a known form set that was removed before, a removal.
      node->Type = known && removedBefore ? kNotifyRemovePackage : 0;
    } else {
      node->Type = known ? kNotifyAddPackage : kNotifyNewPackageList;
    }
  }
  for (PACKAGE_NOTIFY_NODE* node = gPackageNotifyQueue.Oldest; node != nullptr;) {
    PACKAGE_NOTIFY_NODE* next = node->Newer;
    if (node->Type == 0) Unlink(node);
    node = next;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ApplyPackageNotifications() {
  if (gPackageNotifyQueue.Count == 0) {
    gPackagesChanged = 0;
    return EFI_SUCCESS;
  }
  RETURN_IF_ERROR(CoalescePackageNotifications());
  EFI_STATUS result = EFI_SUCCESS;
  while (gPackageNotifyQueue.Oldest != nullptr) {
    PACKAGE_NOTIFY_NODE* node = gPackageNotifyQueue.Oldest;
    EFI_STATUS status = EFI_SUCCESS;
    if (node->Type == kNotifyNewPackageList) {
      status = AddDynamicFormSet(node->Handle, std::exchange(node->Package, nullptr), node->ExportSize);
    } else if (node->Type == kNotifyRemovePackage) {
      status = RemoveDynamicFormSet(node->Handle);
      IgnoreStatus(PurgeRemovedPages());
      // A form set gone for good: its page gives way to the default parent.
      ShowReselectedPage();
    } else {
      status = Rebuild(node->Handle, &node->Package, node->ExportSize);
    }
    if (EFI_ERROR(status) && status != EFI_ABORTED) result = status;
    Unlink(node);
  }
  gPackagesChanged = 0;
  return result;
}

void DiscardPackageNotifications() {
  while (gPackageNotifyQueue.Oldest != nullptr) Unlink(gPackageNotifyQueue.Oldest);
  gPackagesChanged = 0;
}

EFI_STATUS RegisterPackageNotifications() {
  if (gHiiDatabase == nullptr || gHiiDatabase->RegisterPackageNotify == nullptr) return EFI_SUCCESS;
  auto registerNotify = reinterpret_cast<RegisterNotifyFn>(gHiiDatabase->RegisterPackageNotify);
  const UINTN types[] = {kNotifyNewPackageList, kNotifyRemovePackage, kNotifyAddPackage};
  for (UINTN i = 0; i < 3; ++i) {
    if (gNotifyHandles[i] != nullptr) continue;
    RETURN_IF_ERROR(
        registerNotify(gHiiDatabase, EFI_HII_PACKAGE_FORMS, nullptr, OnHiiPackageNotify, types[i], &gNotifyHandles[i]));
  }
  return EFI_SUCCESS;
}

void UnregisterPackageNotifications() {
  if (gHiiDatabase == nullptr || gHiiDatabase->UnregisterPackageNotify == nullptr) return;
  auto unregisterNotify = reinterpret_cast<UnregisterNotifyFn>(gHiiDatabase->UnregisterPackageNotify);
  for (EFI_HANDLE& handle : gNotifyHandles) {
    if (handle != nullptr) IgnoreStatus(unregisterNotify(gHiiDatabase, handle));
    handle = nullptr;
  }
}

void GrowValueCaches(UINT64 handle, UINT32 previousCount) {
  const UINT32 count = VariableCount();
  for (UINT32 slot = previousCount; slot < count; ++slot) {
    VALUE_CACHE_ENTRY* current = gCurrentValues.Entry(slot);
    if (current == nullptr || current->Buffer != nullptr) continue;
    UINTN size = 0;
    current->Buffer = ReadVariableByIndex(slot, &size);
    current->Size = current->Buffer != nullptr ? size : 0;
    for (VALUE_CACHE* defaults : {&gStandardDefaults, &gManufacturingDefaults}) {
      VALUE_CACHE_ENTRY* entry = defaults->Entry(slot);
      if (entry == nullptr || current->Size == 0 || entry->Buffer != nullptr) continue;
      entry->Buffer = PoolAlloc(current->Size);
      if (entry->Buffer == nullptr) continue;
      memcpy(entry->Buffer, current->Buffer, current->Size);
      entry->Size = current->Size;
    }
  }
  const UINT32 pages = PageCount();
  for (UINT32 number = 1; number < pages; ++number) {
    PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || page->Handle != handle) continue;
    if ((page->Flags & PAGE_FLAG_DEFAULT_PARENT) != 0 && page->ParentPage == 0) page->ParentPage = gDefaultParentPage;
    IgnoreStatus(StorePageDefaults(number, previousCount == 0 ? 0 : previousCount - 1));
  }
  ShowReselectedPage();
}

EFI_STATUS AddDynamicFormSet(UINT64 handle, UINT8* package, UINT64 exportSize) {
  if (gFormSetEntries == nullptr || gFormSetCount == 0) {
    IgnoreStatus(FreePoolAndClear(&package));
    return EFI_SUCCESS;
  }
  if (package == nullptr) {
    UINTN size = 0;
    package = ExportFormsPackage(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle)), &size);
    exportSize = size;
    if (package == nullptr) return EFI_SUCCESS;
  }
  auto* handles = static_cast<EFI_HII_HANDLE*>(ResizePoolBuffer(
      gHiiHandleList, (gHiiHandleCount + 1) * sizeof(EFI_HII_HANDLE), (gHiiHandleCount + 2) * sizeof(EFI_HII_HANDLE)));
  auto* entries = static_cast<FORM_SET_ENTRY*>(ResizePoolBuffer(gFormSetEntries, gFormSetCount * sizeof(FORM_SET_ENTRY),
                                                                (gFormSetCount + 1) * sizeof(FORM_SET_ENTRY)));
  if (handles != nullptr) gHiiHandleList = handles;
  if (entries == nullptr || handles == nullptr) {
    if (entries != nullptr) gFormSetEntries = entries;
    IgnoreStatus(FreePoolAndClear(&package));
    return EFI_OUT_OF_RESOURCES;
  }
  gFormSetEntries = entries;
  gHiiHandleList[gHiiHandleCount++] = reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle));
  // The setup data's entry stays last.
  gFormSetEntries[gFormSetCount] = gFormSetEntries[gFormSetCount - 1];
  FORM_SET_ENTRY& entry = gFormSetEntries[gFormSetCount - 1];
  entry = {};
  entry.Package = package;
  entry.Handle = handle;
  entry.ExportSize = exportSize;
  ++gFormSetCount;
  IgnoreStatus(ReadFormSetClass(&entry));
  const UINT32 previous = VariableCount();
  const EFI_STATUS status = ParseFormSetIntoTables(&gFormSetEntries[gFormSetCount - 2]);
  GrowValueCaches(handle, previous);
  if (status == EFI_SUCCESS) ++gDynamicFormSetCount;
  WriteDynamicPageCount();
  return status;
}

EFI_STATUS RemoveDynamicFormSet(UINT64 handle) {
  if (gFormSetEntries == nullptr) return EFI_SUCCESS;
  UINT16 shown = 0;
  const bool showing = !EFI_ERROR(ShownFrontEndFormPage(&shown));
  const UINT32 pages = PageCount();
  for (UINT32 number = 1; number < pages; ++number) {
    PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || page->Handle != handle) continue;
    if (showing && number == shown) gReselect = {true, handle, page->FormId, page->ParentPage};
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      CONTROL_RECORD* control = ControlAtOffset(page->ControlOffsets[i]);
      if (control == nullptr) continue;
      if ((control->Flags & CONTROL_FLAG_REFRESH_EVENT) != 0) {
        for (UINTN e = 0; e < gRefreshEventCount; ++e) {
          const CONTROL_RECORD* copy = gRefreshEvents[e].Control;
          if (gRefreshEvents[e].Event != nullptr && copy != nullptr && copy->Handle == control->Handle &&
              copy->ConditionChain == control->ConditionChain && copy->Opcode == control->Opcode &&
              !EFI_ERROR(gBS->CloseEvent(gRefreshEvents[e].Event))) {
            gRefreshEvents[e].Event = nullptr;
          }
        }
      }
      control->Handle = kNoFormSet;
    }
    page->Handle = kRemovedFormSet;
  }
  // The root page's links into the form set go with it, marked until the purge so that the
  // form set coming back takes its link's place again.
  const PAGE_RECORD* root = PageAt(0);
  for (UINT32 i = 0; root != nullptr && i < root->ControlCount; ++i) {
    CONTROL_RECORD* link = ControlAtOffset(root->ControlOffsets[i]);
    if (link != nullptr && link->Handle == handle) link->Handle = kRemovedFormSet;
  }
  if (gDynamicFormSetCount != 0) {
    --gDynamicFormSetCount;
    WriteDynamicPageCount();
  }
  FORM_SET_ENTRY* entry = EntryOf(handle);
  if (entry != nullptr) {
    IgnoreStatus(FreePoolAndClear(&entry->Package));
    entry->Class = 0;
    entry->SubClass = 0;
    entry->ExportSize = 0;
    entry->Loaded = 0;
  }
  return EFI_SUCCESS;
}
