#include "frontend/model/setup_entry.h"

#include <string.h>

#include "engine/core/hooks/hook_ids.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/setup/setup_services.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/trivial_handlers.h"
#include "engine/core/util/variables.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/callbacks.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/session/session.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/control.h"

SETUP_ENTRY_STATE gSetupEntry;
PAGE_NODE gEmptyPage;
REVIEW_CACHE gReviewCache;

namespace {

constexpr UINTN kFrontEndRuleByte = 455;
constexpr UINTN kEasyModeByte = 438;
constexpr UINTN kLanguageSnapshotSize = 20;

// The empty page's look: a screen-sized opaque black page.
constexpr ATTRIBUTE_SET_ENTRY kEmptyPageAttributes[] = {
    {kEmptyPageNodeId, static_cast<UINT32>(Attr::X), {0}},
    {kEmptyPageNodeId, static_cast<UINT32>(Attr::Y), {0}},
    {kEmptyPageNodeId, static_cast<UINT32>(Attr::Width), {0x00, 0x04}},   // 1024
    {kEmptyPageNodeId, static_cast<UINT32>(Attr::Height), {0x12, 0x03}},  // 786
    {kEmptyPageNodeId, static_cast<UINT32>(Attr::BgColor), {0x00, 0x00, 0x00, 0xFF}},
    {kEmptyPageNodeId, 0, {0}},
    {0, 0, {0}},
};

void CopyLanguageSnapshot(UINT8* target) {
  const VALUE_CACHE_ENTRY& remembered = gStoredPlatformLanguage;
  memset(target, 0, kLanguageSnapshotSize);
  if (remembered.Buffer == nullptr) return;
  const UINTN size = remembered.Size < kLanguageSnapshotSize ? remembered.Size : kLanguageSnapshotSize;
  memcpy(target, remembered.Buffer, size);
}

void TakeReviewCache() {
  if (gReviewCache.buffers != nullptr) return;
  const UINT32 count = gCurrentValues.Count;
  gReviewCache.buffers = PoolAllocZeroArray<void*>(count == 0 ? 1 : count);
  gReviewCache.sizes = PoolAllocZeroArray<UINTN>(count == 0 ? 1 : count);
  if (gReviewCache.buffers == nullptr || gReviewCache.sizes == nullptr) {
    FreeReviewCache();
    return;
  }
  gReviewCache.count = count;
  for (UINT32 slot = 0; slot < count; ++slot) {
    const VALUE_CACHE_ENTRY& entry = gCurrentValues.Entries[slot];
    if (entry.Buffer == nullptr || entry.Size == 0) continue;
    void* copy = PoolAlloc(entry.Size);
    if (copy == nullptr) continue;
    memcpy(copy, entry.Buffer, entry.Size);
    gReviewCache.buffers[slot] = copy;
    gReviewCache.sizes[slot] = entry.Size;
  }
}

EFI_STATUS InitialiseEngine() {
  gEnterSetup = 0;
  IgnoreStatus(PrepareGraphicalSetupScreen());
  RETURN_IF_ERROR(LoadFormSetTables());
  CallAllInteractiveCallbacks(CALLBACK_KIND_FORM_OPEN);
  EFI_STATUS status = LoadDefaultsCaches();
  if (!EFI_ERROR(status)) status = BuildVariableCache(&gStandardDefaults);
  if (EFI_ERROR(status)) {
    FreeLoadedValues();
    return status;
  }
  CallAllInteractiveCallbacks(CALLBACK_KIND_RETRIEVE);
  if (!gSetupEntry.snapshotTaken) {
    CopyLanguageSnapshot(gSetupEntry.languageSnapshot);
    gSetupEntry.snapshotTaken = true;
  }
  FreeLoadedValues();
  RunHook(HOOK_SETUP_STARTING, SelectSetupStartPage);
  RunHook(HOOK_SETUP_STARTED, DoNothing);
  UINT32 slot = 0;
  if (FindResetRequestVariable(&slot) != nullptr) {
    const UINT16 zero = 0;
    IgnoreStatus(WriteCachedValueSilently(slot, 0, sizeof(zero), &zero));
  }
  TakeReviewCache();
  // The pages over the tables; a page module that is not there leaves the empty page.
  IgnoreStatus(FrontEndPages().InitPages());
  return EFI_SUCCESS;
}

bool EasyModeRequested() {
  auto* services = LocateProtocol<SETUP_SERVICES_PROTOCOL>();
  if (services == nullptr) return false;
  void* buffer = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(services->GetVariableCacheBuffer(u"Setup", &kSetupVariableGuid, &buffer, &size))) return false;
  return buffer != nullptr && size > kEasyModeByte && static_cast<UINT8*>(buffer)[kEasyModeByte] != 0;
}

void ShowStartPage() {
  CFrontEndPages& pages = FrontEndPages();
  PAGE_NODE* root = gFormPages.advancedRoot;
  gFormPages.currentFormPage = root;
  gFormPages.focusItem = root != nullptr ? root->item : nullptr;
  PAGE_NODE* start = pages.FindFormPageById(gSetupEntry.startPageId);
  // Another driver's forms need not have the board's start page: the first tab serves.
  if (start == nullptr && gFormPages.dynamicPageCount != 0 && gFormPages.dynamicPages[0] != nullptr) {
    start = gFormPages.dynamicPages[0];
    if (HasItem(start)) gSetupEntry.startPageId = start->item->formId;
  }
  if (start != nullptr && HasItem(start)) {
    gFormPages.currentEnginePage = start->item->enginePageId;
    gFormPages.currentControlList = start;
  }
  if (root == nullptr) return;
  ShowPage(root, nullptr);
  pages.HideFormPages();
  pages.SelectInitialTab(gSetupEntry.startPageId);
  if (start == nullptr) return;
  if (CRenderNode* render = start->RenderNode()) {
    render->SetVisible(true);
    render->BringToFront();
  }
  gFormPages.shownAdvancedPageId = gSetupEntry.startPageId;
  if (start->firstChild != nullptr && start->firstChild->RenderNode() != nullptr) {
    CRenderNode* focus = start->firstChild->RenderNode()->FindNextFocusable(start->firstChild->RenderNode());
    if (focus != nullptr) CUISystem::Instance()->SetFocus(focus);
  }
  gFormPages.focusItem = start->item;
}

}  // namespace

void PrepareEmptyPage() {
  if (HasItem(&gEmptyPage)) {
    FreeNodeAttributes(&gEmptyPage.attributes);
    PAGE_ITEM* old = gEmptyPage.item;
    IgnoreStatus(FreePoolAndClear(&old->record));
    FreePageItem(&old);
  }
  gEmptyPage = PAGE_NODE{};
  gEmptyPage.item = NewFrontEndItem(ITEM_NONE);
  if (gEmptyPage.item == nullptr) gEmptyPage.item = kNoItem;
  gEmptyPage.widgetType = WIDGET_TYPE::PageContainer;
  gEmptyPage.nodeId = kEmptyPageNodeId;
  AttachNodeAttributes(&gEmptyPage, kEmptyPageAttributes);
}

EFI_STATUS EnterSetupPages() {
  UINTN size = 0;
  auto* setup = static_cast<UINT8*>(ReadVariableToBuffer(u"Setup", &kSetupVariableGuid, nullptr, &size));
  gSetupEntry.setupByte455 = setup != nullptr && size > kFrontEndRuleByte ? setup[kFrontEndRuleByte] : 0;
  IgnoreStatus(FreePoolAndClear(&setup));
  ShowPage(&gEmptyPage, nullptr);
  if (!gSetupEntry.initialised) {
    const EFI_STATUS status = InitialiseEngine();
    // The run ends with the error: the empty page shows nothing to work with.
    if (EFI_ERROR(status)) {
      DebugPrint("setup: setup pages not entered: %s\n", StatusToText(status));
      CUISystem::Instance()->quit = true;
      return status;
    }
    DebugPrint("setup: setup pages entered over %u engine pages\n", PageCount());
  }
  gSetupEntry.initialised = true;
  ShowStartPage();
  if (EasyModeRequested()) FrontEndPages().EnterEasyMode(0);
  return EFI_SUCCESS;
}

EFI_STATUS ExitCurrentForm(void*) {
  for (UINT32 i = 0; i < gFormPages.dynamicPageCount; ++i) {
    PAGE_NODE* node = gFormPages.dynamicPages[i];
    bool fixed = false;
    for (UINT32 j = 0; j < gFormPages.fixedPageCount; ++j) fixed = fixed || gFormPages.fixedPages[j] == node;
    if (fixed || node == nullptr || !HasItem(node)) continue;
    const PAGE_RECORD* page = node->item->Page();
    if (page == nullptr || page->Handle == kRemovedFormSet || page->PageNumber != gFormPages.currentEnginePage)
      continue;
    if (page->ParentPage > 1) {
      GoToFormByPageId(page->ParentPage);
      return EFI_UNSUPPORTED;
    }
    FrontEndDialogs().Confirm(CONFIRMATION::ExitWithoutSaving, EXIT_ACTION::LeaveAdvancedMode);
    return EFI_SUCCESS;
  }
  return EFI_UNSUPPORTED;
}

void RestoreStateOnExit() {
  FrontEndDialogs().ReleaseKeyboard();
  UINT8 current[kLanguageSnapshotSize];
  CopyLanguageSnapshot(current);
  if (memcmp(current, gSetupEntry.languageSnapshot, kLanguageSnapshotSize) == 0) return;
  VALUE_CACHE_ENTRY& remembered = gStoredPlatformLanguage;
  if (remembered.Buffer != nullptr) {
    const UINTN size = remembered.Size < kLanguageSnapshotSize ? remembered.Size : kLanguageSnapshotSize;
    memcpy(remembered.Buffer, gSetupEntry.languageSnapshot, size);
  }
  RefreshEnginePages();
}

void FreeReviewCache() {
  for (UINT32 slot = 0; slot < gReviewCache.count; ++slot) IgnoreStatus(FreePoolAndClear(&gReviewCache.buffers[slot]));
  IgnoreStatus(FreePoolAndClear(&gReviewCache.buffers));
  IgnoreStatus(FreePoolAndClear(&gReviewCache.sizes));
  gReviewCache.count = 0;
}
