#pragma once
// The text browser's record of how the user came to each page, so that Esc goes back the way
// the user came in, and the look-ups of the current page's controls.

#include "engine/forms/textbrowser/browser.h"

struct PAGE_HISTORY_ENTRY {
  UINT64 Handle;
  UINT32 PageId;
  UINT64 ParentHandle;
  UINT32 ParentPageId;
};

struct PAGE_HISTORY {
  PAGE_HISTORY_ENTRY* Entries = nullptr;
  UINT32 Count = 0;
  UINT32 Capacity = 0;
  UINT32 StartPage = 0;
};
extern PAGE_HISTORY gPageHistory;

// The page of the application from which page `pageIndex` was entered.
EFI_STATUS FindPageInHistory(UINT32 pageIndex, UINT32* parentPageIndex, UINT32* historyPosition);
EFI_STATUS PushPageHistory(UINT32 fromPage, UINT32 toPage);
void ClearPageHistory();

// The control of the current page's controls area with that record; NULL when none.
CONTROL* FindControlInCurrentPage(UINT32 reserved, UINT16 controlType, UINT64 formSetHandle, UINT16 questionId);
// Whether a control of the page holds an unfinished edit (refresh timers then leave values alone).
BOOLEAN IsPageControlActive(const PAGE* page);
