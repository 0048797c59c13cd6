// A page's values written to their stores, or thrown away, following the page's links.

#include <string.h>

#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/config_strings.h"
#include "platform/runtime/services.h"

namespace {

GrowBuffer gVisitedPages;

UINTN ControlBytes(const CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  if (ifr::OpCode(op) == ifr::kOrderedList) {
    UINT8 type = 0, width = 1;
    GetOneOfOptionWidth(control, &type, &width);
    return UINTN{ifr::Field<UINT8>(op, 13)} * width;
  }
  return GetIfrStorageWidth(op);
}

bool IsLink(const CONTROL_RECORD* control) {
  return control->Type == CONTROL_TYPE_SUBMENU || control->Type == CONTROL_TYPE_PAGE_LINK;
}

// A link whose destination is known: 0 and 0xFFFF lead into no form set of their own.
bool FollowableLink(const CONTROL_RECORD* control) {
  return control->DestinationPage != 0 && control->DestinationPage != kNoDestinationPage &&
         control->DestinationPage < PageCount();
}

EFI_STATUS WriteWholeVariable(UINT32 slot, VARIABLE_RECORD* variable, const void* bytes, UINTN size) {
  if ((variable->Flags & (VARIABLE_FLAG_NO_WRITE_BACK | VARIABLE_FLAG_INTERNAL)) != 0) return EFI_SUCCESS;
  if (IsDirectEfiVariable(slot, variable)) {
    CHAR16 name[kVariableNameChars + 1] = {};
    memcpy(name, variable->Name, sizeof(variable->Name));
    if (variable->Attributes == 0) variable->Attributes = kDefaultVariableAttributes;
    return gRT->SetVariable(name, &variable->Guid, variable->Attributes, size, bytes);
  }
  return SaveVarstoreViaConfigRouting(variable, bytes, size);
}

EFI_STATUS SubmitControl(const CONTROL_RECORD* control) {
  VARIABLE_RECORD* variable = GetVariableRecord(control->VariableSlot);
  if (variable == nullptr) return EFI_NOT_FOUND;
  const UINTN offset = GetIfrVarOffset(control->OpcodeBytes());
  const UINTN width = ControlBytes(control);
  UINTN size = 0;
  auto* stored = static_cast<UINT8*>(ReadVariableByIndex(control->VariableSlot, &size));
  if (width != 0 && offset + width > size) {
    auto* grown = static_cast<UINT8*>(ResizePoolBuffer(stored, size, offset + width));
    if (grown == nullptr) {
      IgnoreStatus(FreePoolAndClear(&stored));
      return EFI_OUT_OF_RESOURCES;
    }
    stored = grown;
    size = offset + width;
  }
  if (stored == nullptr) return EFI_NOT_FOUND;
  if (width != 0) IgnoreStatus(ReadCachedValue(control->VariableSlot, offset, width, stored + offset, FALSE));
  const EFI_STATUS status = WriteWholeVariable(control->VariableSlot, variable, stored, size);
  IgnoreStatus(FreePoolAndClear(&stored));
  return status;
}

EFI_STATUS DiscardControl(const CONTROL_RECORD* control) {
  const UINTN offset = GetIfrVarOffset(control->OpcodeBytes());
  const UINTN width = ControlBytes(control);
  if (width == 0) return EFI_SUCCESS;
  UINTN size = 0;
  auto* stored = static_cast<UINT8*>(ReadVariableByIndex(control->VariableSlot, &size));
  if (stored == nullptr || offset + width > size) {
    IgnoreStatus(FreePoolAndClear(&stored));
    return EFI_NOT_FOUND;
  }
  const EFI_STATUS status =
      AccessCacheBytes(CacheAccess::Write, gCurrentValues, control->VariableSlot, offset, width, stored + offset);
  IgnoreStatus(FreePoolAndClear(&stored));
  return status;
}

// Walks the page and every page its links reach, each once, with a work list instead of
// recursion: how deep links go is the forms' choice.
EFI_STATUS WalkPages(UINT32 first, EFI_STATUS (*apply)(const CONTROL_RECORD*)) {
  GrowBuffer pending;
  auto push = [&](UINT32 page) {
    if (pending.Used + 4 >= pending.Capacity && EFI_ERROR(pending.GrowBeyond(pending.Used + 4, 200))) return false;
    memcpy(pending.Data + pending.Used, &page, 4);
    pending.Used += 4;
    return true;
  };
  EFI_STATUS result = EFI_SUCCESS;
  if (!push(first)) return EFI_OUT_OF_RESOURCES;
  while (pending.Used != 0) {
    UINT32 number;
    pending.Used -= 4;
    memcpy(&number, pending.Data + pending.Used, 4);
    if (IsPageVisited(number)) continue;
    MarkPageVisited(number);
    UINT32 count = 0;
    result = GetPageControlCount(number, &count);
    if (EFI_ERROR(result)) continue;
    for (UINT32 i = 0; i < count; ++i) {
      CONTROL_RECORD* control = nullptr;
      result = GetPageControl(number, i, &control);
      if (EFI_ERROR(result) || control->OpcodeBytes() == nullptr) continue;
      if (IsLink(control)) {
        if (FollowableLink(control) && !IsPageVisited(control->DestinationPage) && !push(control->DestinationPage)) {
          pending.Free();
          return EFI_OUT_OF_RESOURCES;
        }
        continue;
      }
      if (ControlBytes(control) == 0) continue;
      IgnoreStatus(apply(control));
    }
  }
  pending.Free();
  return result;
}

}  // namespace

BOOLEAN IsPageVisited(UINT32 pageNumber) {
  for (UINTN at = 0; at + 4 <= gVisitedPages.Used; at += 4) {
    UINT32 page;
    memcpy(&page, gVisitedPages.Data + at, 4);
    if (page == pageNumber) return TRUE;
  }
  return FALSE;
}

void MarkPageVisited(UINT32 pageNumber) {
  if (gVisitedPages.Used + 4 >= gVisitedPages.Capacity &&
      EFI_ERROR(gVisitedPages.GrowBeyond(gVisitedPages.Used + 4, 200))) {
    return;
  }
  memcpy(gVisitedPages.Data + gVisitedPages.Used, &pageNumber, 4);
  gVisitedPages.Used += 4;
}

void ClearVisitedPages() { gVisitedPages.Free(); }

EFI_STATUS SubmitPageValues(UINT32 pageNumber) { return WalkPages(pageNumber, SubmitControl); }

EFI_STATUS DiscardPageValues(UINT32 pageNumber) { return WalkPages(pageNumber, DiscardControl); }
