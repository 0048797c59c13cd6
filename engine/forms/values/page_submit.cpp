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

// Walks the page and, at each link, the page it leads to before the rest of the linking page,
// each page once: stores of other form sets are written in the order their links stand. A
// stack of pages takes the place of recursion, since how deep links go is the forms' choice.
EFI_STATUS WalkPages(UINT32 first, EFI_STATUS (*apply)(const CONTROL_RECORD*)) {
  struct Frame {
    UINT32 Page;
    UINT32 Next;
    UINT32 Count;
  };
  GrowBuffer frames;
  EFI_STATUS result = EFI_SUCCESS;
  auto enter = [&](UINT32 page) {
    if (frames.Used + sizeof(Frame) >= frames.Capacity &&
        EFI_ERROR(frames.GrowBeyond(frames.Used + sizeof(Frame), 16 * sizeof(Frame)))) {
      return false;
    }
    MarkPageVisited(page);
    Frame frame = {page, 0, 0};
    result = GetPageControlCount(page, &frame.Count);
    if (EFI_ERROR(result)) frame.Count = 0;
    memcpy(frames.Data + frames.Used, &frame, sizeof(frame));
    frames.Used += sizeof(frame);
    return true;
  };
  if (!enter(first)) return EFI_OUT_OF_RESOURCES;
  while (frames.Used != 0) {
    auto* top = reinterpret_cast<Frame*>(frames.Data + frames.Used - sizeof(Frame));
    if (top->Next >= top->Count) {
      frames.Used -= sizeof(Frame);
      continue;
    }
    const UINT32 index = top->Next++;
    CONTROL_RECORD* control = nullptr;
    result = GetPageControl(top->Page, index, &control);
    if (EFI_ERROR(result) || control->OpcodeBytes() == nullptr) continue;
    if (IsLink(control)) {
      if (FollowableLink(control) && !IsPageVisited(control->DestinationPage) && !enter(control->DestinationPage)) {
        frames.Free();
        return EFI_OUT_OF_RESOURCES;
      }
      continue;
    }
    if (ControlBytes(control) == 0) continue;
    IgnoreStatus(apply(control));
  }
  frames.Free();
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
