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
#include "frontend/session/save_changes.h"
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
  if (gReviewCache.buffers == nullptr) CopyCurrentValues(&gReviewCache);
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
  RememberStoredValues();
  CallAllInteractiveCallbacks(CALLBACK_KIND_RETRIEVE);
  if (!gSetupEntry.snapshotTaken) {
    CopyLanguageSnapshot(gSetupEntry.languageSnapshot);
    gSetupEntry.snapshotTaken = true;
  }
  FreeLoadedValues();
  SetupStartingHook();
  SetupStartedHook();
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

bool ShownBySendForm(const PAGE_RECORD* page) {
  for (UINTN i = 0; i < gSendFormHandleCount; ++i) {
    if (page->Handle == reinterpret_cast<UINTN>(gSendFormHandles[i])) return true;
  }
  return false;
}

// The first form page, of the caller's forms while a driver's SendForm runs.
PAGE_NODE* FirstTabPage() {
  for (UINT32 i = 0; i < gFormPages.dynamicPageCount; ++i) {
    PAGE_NODE* page = gFormPages.dynamicPages[i];
    if (page == nullptr || !HasItem(page)) continue;
    if (gSendFormHandleCount == 0 || (page->item->Page() != nullptr && ShownBySendForm(page->item->Page())))
      return page;
  }
  return nullptr;
}

// The caller's first engine page while a driver's SendForm runs, else 0.
UINT16 FirstSendFormPage() {
  if (gSendFormHandleCount == 0) return 0;
  for (UINT32 n = 1; n < PageCount(); ++n) {
    const PAGE_RECORD* page = PageAt(n);
    if (page != nullptr && ShownBySendForm(page)) return static_cast<UINT16>(n);
  }
  return 0;
}

void ShowStartPage() {
  CFrontEndPages& pages = FrontEndPages();
  PAGE_NODE* root = gFormPages.advancedRoot;
  // The start page is a tab of its own: a walk from the favourites tab ends here.
  gFormPages.fromFavorites = false;
  gFormPages.currentFormPage = root;
  gFormPages.focusItem = root != nullptr ? root->item : nullptr;
  // A driver's SendForm starts on its own forms, which need not have the board's start page:
  // the first tab serves.
  PAGE_NODE* start = gSendFormHandleCount != 0 ? nullptr : pages.FindFormPageById(gSetupEntry.startPageId);
  const bool firstTab = start == nullptr;
  if (start == nullptr) start = FirstTabPage();
  if (start != nullptr && firstTab) gSetupEntry.startPageId = start->item->formId;
  if (start != nullptr && HasItem(start)) {
    gFormPages.currentEnginePage = start->item->enginePageId;
    gFormPages.currentControlList = start;
  }
  if (root == nullptr) return;
  ShowPage(root, nullptr);
  pages.HideFormPages();
  pages.SelectInitialTab(gSetupEntry.startPageId);
  if (start == nullptr) {
    // No form page is built yet: the caller's first page is built as it is shown.
    const UINT16 first = FirstSendFormPage();
    if (first != 0) pages.GoToFormPageIndex(first);
    return;
  }
  // The board's start page was built with the Advanced Mode; the first tab gets its widgets
  // as any form page does when it is first shown.
  if (firstTab) {
    pages.GoToFormPage(start, nullptr);
    return;
  }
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
      gSetupEntry.failure = status;
      CUISystem::Instance()->quit = true;
      return status;
    }
    DebugPrint("setup: setup pages entered over %u engine pages\n", PageCount());
  }
  gSetupEntry.initialised = true;
  ShowStartPage();
  // A driver's SendForm asks for its own forms, which only the Advanced Mode shows.
  if (EasyModeRequested() && gSendFormHandleCount == 0) FrontEndPages().EnterEasyMode(0);
  return EFI_SUCCESS;
}

// The form pages built at entry are the tabs' own pages and are left as any other: a driver
// that asks to leave its form on a tab gets the question, not silence.
EFI_STATUS ExitCurrentForm(void*) {
  for (UINT32 i = 0; i < gFormPages.dynamicPageCount; ++i) {
    PAGE_NODE* node = gFormPages.dynamicPages[i];
    if (node == nullptr || !HasItem(node)) continue;
    const PAGE_RECORD* page = node->item->Page();
    if (page == nullptr || page->Handle == kRemovedFormSet || page->PageNumber != gFormPages.currentEnginePage)
      continue;
    // The way back is the one Esc takes: to the favourites tab one link away from it, to the
    // parent form page (shown as any form page is, so that the page being left is hidden).
    return LeaveFormPage(page) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }
  return EFI_UNSUPPORTED;
}

void RestoreStateOnExit() {
  // The run goes on: the keyboard and its panel stay for the next edit, only out of sight.
  FrontEndDialogs().HideKeyboard();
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

void FreeReviewCache() { FreeCacheCopy(&gReviewCache); }

void CopyCurrentValues(REVIEW_CACHE* copy) {
  FreeCacheCopy(copy);
  const UINT32 count = gCurrentValues.Count;
  copy->buffers = PoolAllocZeroArray<void*>(count == 0 ? 1 : count);
  copy->sizes = PoolAllocZeroArray<UINTN>(count == 0 ? 1 : count);
  if (copy->buffers == nullptr || copy->sizes == nullptr) {
    FreeCacheCopy(copy);
    return;
  }
  copy->count = count;
  for (UINT32 slot = 0; slot < count; ++slot) {
    const VALUE_CACHE_ENTRY& entry = gCurrentValues.Entries[slot];
    if (entry.Buffer == nullptr || entry.Size == 0) continue;
    void* bytes = PoolAlloc(entry.Size);
    if (bytes == nullptr) continue;
    memcpy(bytes, entry.Buffer, entry.Size);
    copy->buffers[slot] = bytes;
    copy->sizes[slot] = entry.Size;
  }
}

void FreeCacheCopy(REVIEW_CACHE* copy) {
  for (UINT32 slot = 0; slot < copy->count; ++slot) IgnoreStatus(FreePoolAndClear(&copy->buffers[slot]));
  IgnoreStatus(FreePoolAndClear(&copy->buffers));
  IgnoreStatus(FreePoolAndClear(&copy->sizes));
  copy->count = 0;
}
