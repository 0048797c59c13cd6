#include "engine/forms/textbrowser/page_history.h"

#include <string.h>

#include "engine/core/util/memory.h"

PAGE_HISTORY gPageHistory;

namespace {

constexpr UINT32 kHistoryGrowth = 20;

bool SamePage(const PAGE_HEADER& page, UINT64 handle, UINT32 id) { return page.Handle == handle && page.FormId == id; }

// The first entry for the application's page; kNoControl when none.
UINT32 EntryOf(const PAGE& page) {
  for (UINT32 i = 0; i < gPageHistory.Count; ++i) {
    if (SamePage(page.Record, gPageHistory.Entries[i].Handle, gPageHistory.Entries[i].PageId)) return i;
  }
  return kNoControl;
}

bool HasParent(const PAGE_HISTORY_ENTRY& entry) { return entry.ParentHandle != 0 || entry.ParentPageId != 0; }

void CutBackTo(UINT32 count) {
  for (UINT32 i = count; i < gPageHistory.Count; ++i) gPageHistory.Entries[i] = {};
  gPageHistory.Count = count;
}

}  // namespace

void ClearPageHistory() {
  IgnoreStatus(FreePoolAndClear(&gPageHistory.Entries));
  gPageHistory = {};
}

EFI_STATUS FindPageInHistory(UINT32 pageIndex, UINT32* parentPageIndex, UINT32* historyPosition) {
  if (gPageHistory.Count == 0 || gApplication == nullptr) return EFI_NOT_FOUND;
  const PAGE* page = gApplication->Page(pageIndex);
  if (page == nullptr) return EFI_NOT_FOUND;
  const UINT32 position = EntryOf(*page);
  if (position == kNoControl) return EFI_NOT_FOUND;
  const PAGE_HISTORY_ENTRY& entry = gPageHistory.Entries[position];
  if (!HasParent(entry)) {
    *historyPosition = 0;
    return EFI_NOT_FOUND;
  }
  for (UINT32 i = gPageHistory.StartPage; i < gApplication->PageCount(); ++i) {
    const PAGE* candidate = gApplication->Page(i);
    if (candidate != nullptr && SamePage(candidate->Record, entry.ParentHandle, entry.ParentPageId)) {
      *historyPosition = position;
      *parentPageIndex = i;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS PushPageHistory(UINT32 fromPage, UINT32 toPage) {
  if (fromPage == toPage || gApplication == nullptr) return EFI_SUCCESS;
  if (gPageHistory.Entries == nullptr) {
    const UINT32 capacity = gApplication->PageCount() + kHistoryGrowth;
    gPageHistory.Entries = PoolAllocZeroArray<PAGE_HISTORY_ENTRY>(capacity);
    if (gPageHistory.Entries == nullptr) return EFI_OUT_OF_RESOURCES;
    gPageHistory.Capacity = capacity;
    gPageHistory.Count = 0;
    gPageHistory.StartPage = toPage;
  }
  const PAGE* page = gApplication->Page(toPage);
  if (page == nullptr) return EFI_ABORTED;

  const UINT32 known = EntryOf(*page);
  if (known != kNoControl) {
    if (HasParent(gPageHistory.Entries[known])) {
      CutBackTo(known + 1);
      return EFI_SUCCESS;
    }
    CutBackTo(known + 1);
    return EFI_NOT_FOUND;
  }

  if (gPageHistory.Count == gPageHistory.Capacity) {
    const UINT32 capacity = gPageHistory.Capacity + kHistoryGrowth;
    auto* grown = static_cast<PAGE_HISTORY_ENTRY*>(ResizePoolBuffer(gPageHistory.Entries,
                                                                    gPageHistory.Capacity * sizeof(PAGE_HISTORY_ENTRY),
                                                                    capacity * sizeof(PAGE_HISTORY_ENTRY)));
    if (grown == nullptr) {
      gPageHistory.Count = 0;
      return EFI_OUT_OF_RESOURCES;
    }
    gPageHistory.Entries = grown;
    gPageHistory.Capacity = capacity;
  }
  PAGE_HISTORY_ENTRY entry = {page->Record.Handle, page->Record.FormId, 0, 0};
  if (gPageHistory.Count != 0) {
    const PAGE_HISTORY_ENTRY& previous = gPageHistory.Entries[gPageHistory.Count - 1];
    entry.ParentHandle = previous.Handle;
    entry.ParentPageId = previous.PageId;
  }
  gPageHistory.Entries[gPageHistory.Count++] = entry;
  return EFI_SUCCESS;
}

CONTROL* FindControlInCurrentPage(UINT32, UINT16 controlType, UINT64 formSetHandle, UINT16 questionId) {
  if (gApplication == nullptr) return nullptr;
  const PAGE* page = gApplication->CurrentPageObject();
  if (page == nullptr) return nullptr;
  const PAGE_AREA* area = page->Area(PageAreaKind::Controls);
  if (area == nullptr) return nullptr;
  for (UINT32 i = 0; i < area->Count(); ++i) {
    CONTROL* control = area->Control(i);
    if (control == nullptr) continue;
    const CONTROL_RECORD& record = control->Record;
    if (record.Handle == formSetHandle && record.Type == controlType && record.QuestionId == questionId) return control;
  }
  return nullptr;
}

BOOLEAN IsPageControlActive(const PAGE* page) {
  if (page == nullptr) return FALSE;
  for (const PAGE_AREA* area : page->Areas) {
    const CONTROL* current = area != nullptr ? area->CurrentControl() : nullptr;
    if (current != nullptr && current->Editing == 1) return TRUE;
  }
  return FALSE;
}
