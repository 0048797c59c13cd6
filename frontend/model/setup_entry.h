#pragma once
// The setup entry: the engine's tables and caches once per run, the pages over them, and the
// Advanced Mode start page; leaving the current engine form.

#include "frontend/model/page_node.h"

struct SETUP_ENTRY_STATE {
  bool initialised = false;  // the engine's setup tables exist for this run
  UINT8 setupByte455 = 0;    // kept for the page builders
  bool snapshotTaken = false;
  UINT8 languageSnapshot[20] = {};  // the remembered language slot at entry
  UINT32 startPageId = 0;
  EFI_STATUS failure = EFI_SUCCESS;  // why an entry ended the run; the run answers with it
};
extern SETUP_ENTRY_STATE gSetupEntry;

// The front end's empty page: a blank, opaque black page shown while nothing else is.
extern PAGE_NODE gEmptyPage;
void PrepareEmptyPage();

// The engine's tables and caches (once per run) and the pages; then the start page shows.
EFI_STATUS EnterSetupPages();
// A request to leave the current engine form: the parent form, else the exit confirmation.
EFI_STATUS ExitCurrentForm(void* unused);
// Advanced Mode left without saving: the language chosen at entry comes back.
void RestoreStateOnExit();
// The copy of every slot's buffer that the change review compares with; none until entry.
struct REVIEW_CACHE {
  void** buffers = nullptr;
  UINTN* sizes = nullptr;
  UINT32 count = 0;
};
extern REVIEW_CACHE gReviewCache;
void FreeReviewCache();
// A copy of every slot of the current values (*copy is freed first); and its release.
void CopyCurrentValues(REVIEW_CACHE* copy);
void FreeCacheCopy(REVIEW_CACHE* copy);
