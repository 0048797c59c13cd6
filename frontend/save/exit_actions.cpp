#include "frontend/save/exit_actions.h"

#include "engine/core/boot/order_edit.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/text/setup_hot_keys.h"
#include "engine/core/util/events.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/trivial_handlers.h"
#include "engine/core/values/save.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "frontend/board/board_data.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/dialogs/password_dialog.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/setup_entry.h"
#include "frontend/save/review_dialog.h"
#include "frontend/session/save_changes.h"
#include "frontend/session/session.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/system_table.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/widget_host.h"

namespace {

// Non-volatile, boot-service and runtime access.
constexpr UINT32 kBootOrderAttributes = 7;
constexpr UINTN kStatusTextChars = 64;

const MESSAGE_BOX_DESCRIPTOR& Question(MessageBoxRow row) { return *MessageBoxDescriptor(row); }

void Confirm(MessageBoxRow row, UINT32 action) { ShowMessageDialogPage(Question(row), action); }

bool OnPage(const PAGE_NODE* page) { return page != nullptr && CurrentPage() == page; }
bool OnAdvancedRoot() { return OnPage(gFormPages.advancedRoot); }
bool OnEasyModeRoot() { return OnPage(gFixedPages.easyModePage); }

void EndSetupRun() { CUISystem::Instance()->quit = true; }

void ShowAsCurrent(PAGE_NODE* page, PAGE_ITEM* focus) {
  if (page == nullptr) return;
  gFormPages.currentFormPage = page;
  gFormPages.focusItem = focus;
  ShowPage(page, focus);
}

void ShowFrontPage() {
  PAGE_NODE* front = gFixedPages.frontPage;
  if (front == nullptr) return ReturnToCurrentPage();
  ShowAsCurrent(front, HasItem(front) ? front->item : nullptr);
}

// Throwing the edits away keeps a reset that an earlier save in this run asked for.
void DiscardEdits() {
  if (!gChangesSaved) gResetRequired = 0;
  IgnoreStatus(DiscardChanges(FALSE) == 0 ? EFI_SUCCESS : EFI_ABORTED);
  FrontEndPages().RefreshMainPages();
  gChangesSaved = 0;
}

// The dragged copy is in the cache's form: its disabled places get back the options they stand
// for, and a place with none left is dropped, so BootOrder never names the free number.
UINTN StoredBootOrderForm(UINT16* order, UINTN count) {
  FillDisabledBootPlaces(order, count);
  UINTN kept = 0;
  for (UINTN i = 0; i < count; ++i) {
    if (order[i] != gFreeBootOptionNumber) order[kept++] = order[i];
  }
  return kept;
}

}  // namespace

void WritePendingBootOrder() {
  if (gDraggedOrders.bootOrder == nullptr) return;
  UINT16* order = gDraggedOrders.bootOrder;
  const UINTN count = StoredBootOrderForm(order, gDraggedOrders.bootOrderSize / sizeof(UINT16));
  const EFI_STATUS status =
      gRT->SetVariable(const_cast<CHAR16*>(u"BootOrder"), const_cast<EFI_GUID*>(&EFI_GLOBAL_VARIABLE),
                       kBootOrderAttributes, count * sizeof(UINT16), order);
  // The cache must hold what was written, or the next save would put the old order back; its
  // switched-off options read as disabled there again. Drivers that follow saves hear of this
  // one as of any other.
  if (!EFI_ERROR(status)) {
    ReloadVariable(slot::kBootOrder);
    if (VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot::kBootOrder)) {
      MarkDisabledBootPlaces(static_cast<UINT16*>(entry->Buffer), entry->Size / sizeof(UINT16));
    }
    ChangesSavedHook();
    IgnoreStatus(SignalProtocolEvent(&AFTER_SAVE_SIGNAL_GUID));
  }
  IgnoreStatus(FreePoolAndClear(&gDraggedOrders.bootOrder));
  gDraggedOrders.bootOrderSize = 0;
}

namespace {

// After values changed under every page: Advanced Mode comes back on the tab or link that
// last chose its page, any other page on the item it had.
void ShowCurrentPageAfterChange() {
  PAGE_NODE* page = gFormPages.currentFormPage;
  if (page == nullptr) return;
  PAGE_ITEM* focus = page == gFormPages.advancedRoot ? FrontEndPages().AdvancedModeNavigationFocus() : nullptr;
  if (focus == nullptr) focus = gFormPages.focusItem;
  gFormPages.focusItem = focus;
  ShowPage(page, focus);
}

// A board may take the defaults over through its hook; the standard ones load otherwise. The
// tuning mode is judged against the defaults from now on, not against what was loaded before.
void LoadOptimizedDefaults() {
  LoadDefaultsHook(&gStandardDefaults, 0);
  SnapshotOcSettings();
  PAGE_NODE* easy = gFixedPages.easyModePage;
  if (easy != nullptr && gFormPages.currentFormPage == easy) FrontEndPages().ShowEasyModeDefaults();
  RefreshEnginePages();
  ShowCurrentPageAfterChange();
}

void Yes(UINT32 action) {
  using namespace exit_action;
  switch (action) {
    case kSaveAndExit:
    case kSaveAndReset:
      if (!SaveOrStay()) return ReturnToCurrentPage();
      IgnoreStatus(FrontEndPages().SaveFrontPageLayout());
      if (action == kSaveAndReset) gResetRequired = 1;
      return EndSetupRun();
    case kExitWithoutSaving:
      DiscardEdits();
      return EndSetupRun();
    case kSaveValues:
      if (SaveOrStay()) gChangesSaved = 1;
      return ReturnToCurrentPage();
    case kLoadPreviousValues:
      IgnoreStatus(DiscardChanges(FALSE) == 0 ? EFI_SUCCESS : EFI_ABORTED);
      (void)FrontEndPages().FollowCachedLanguage();
      RefreshEnginePages();
      return ShowCurrentPageAfterChange();
    case kLoadOptimizedDefaults:
      return LoadOptimizedDefaults();
    case kSaveUserDefaults:
      SaveUserDefaults();
      return ReturnToCurrentPage();
    case kRestoreUserDefaults:
      RestoreUserDefaults();
      RefreshEnginePages();
      return ShowCurrentPageAfterChange();
    case kResetWithoutSaving:
      gResetRequired = 1;
      gChangesSaved = 0;
      return EndSetupRun();
    case kWriteBootOrder:
      WritePendingBootOrder();
      return ShowFrontPage();
    case kLeaveAdvancedMode:
      DiscardEdits();
      RestoreStateOnExit();
      return ShowFrontPage();
    case kEngineMessage:
      gMessageDialogResult = 0;
      CUISystem::Instance()->quitModal = true;
      RefreshShownFormControls();
      return;
    case kMainPageSave:
      return ShowFrontPage();
    case kClearPassword:
      return ClearInstalledPassword();
    case kRetryPassword:
      return RetryPasswordDialog();
    default:
      return ReturnToCurrentPage();
  }
}

void No(UINT32 action) {
  using namespace exit_action;
  switch (action) {
    case kWriteBootOrder:
      if (gFixedPages.bootPage != nullptr) return ShowPage(gFixedPages.bootPage, nullptr);
      return ReturnToCurrentPage();
    case kClearPassword:
      return RetryPasswordDialog();
    case kEngineMessage:
      gMessageDialogResult = 1;
      CUISystem::Instance()->quitModal = true;
      return;
    case kMainPageSave:
      if (gFixedPages.mainPage != nullptr) return ShowPage(gFixedPages.mainPage, nullptr);
      return ReturnToCurrentPage();
    default:
      return ReturnToCurrentPage();
  }
}

struct EXIT_ITEM_ROW {
  UINT8 number;
  void (*handler)();
};

constexpr EXIT_ITEM_ROW kExitItems[] = {
    {1, ConfirmSaveAndExit},           {2, ConfirmExitWithoutSaving}, {9, ShowSaveReviewDialog},
    {10, ConfirmResetWithoutSaving},   {3, ConfirmSaveValues},        {4, ConfirmLoadPreviousValues},
    {5, ConfirmLoadOptimizedDefaults}, {6, ConfirmSaveUserDefaults},  {7, ConfirmRestoreUserDefaults},
    {39, LaunchFlashUtility},
};

void SetHotKey(SetupHotKey key, SetupHotKeyHandler handler) { gHotKeyTable[static_cast<UINTN>(key)].Handler = handler; }

}  // namespace

void RunExitAction(UINT32 action, ExitAnswer answer) {
  DebugPrint("setup: action %u answered %s\n", action, answer == ExitAnswer::Yes ? "yes" : "no");
  if (answer == ExitAnswer::Yes) {
    Yes(action);
  } else {
    No(action);
  }
}

bool SaveOrStay() {
  const EFI_STATUS status = SaveSetupChanges();
  if (status == EFI_ABORTED) return false;
  if (EFI_ERROR(status)) {
    CHAR16 text[kStatusTextChars];
    FormatStringN(text, kStatusTextChars, u"%r", static_cast<UINT64>(status));
    IgnoreStatus(ShowMessageDialogText(Str::ErrorTitle, text, kMessageOk, nullptr));
    return false;
  }
  return true;
}

void ConfirmSaveAndExit() { Confirm(MessageBoxRow::SaveAndExit, exit_action::kSaveAndExit); }
void ConfirmExitWithoutSaving() { Confirm(MessageBoxRow::ExitWithoutSaving, exit_action::kExitWithoutSaving); }
void ConfirmSaveValues() { Confirm(MessageBoxRow::SaveSetupValues, exit_action::kSaveValues); }
void ConfirmLoadPreviousValues() { Confirm(MessageBoxRow::LoadPreviousValues, exit_action::kLoadPreviousValues); }
void ConfirmLoadOptimizedDefaults() {
  Confirm(MessageBoxRow::LoadOptimizedDefaults, exit_action::kLoadOptimizedDefaults);
}
void ConfirmSaveUserDefaults() { Confirm(MessageBoxRow::SaveUserDefaults, exit_action::kSaveUserDefaults); }
void ConfirmRestoreUserDefaults() { Confirm(MessageBoxRow::RestoreUserDefaults, exit_action::kRestoreUserDefaults); }
void ConfirmResetWithoutSaving() { Confirm(MessageBoxRow::ResetWithoutSaving, exit_action::kResetWithoutSaving); }

void LaunchFlashUtility() { IgnoreStatus(RunFlashUtility()); }

void ShowGeneralHelp() {
  // The graphical setup's own list of its hot keys, under the engine's title.
  static const MESSAGE_BOX_DESCRIPTOR kHotKeys = {0, Str::GeneralHelpTitle, ~UINT64{0}, Str::HotKeyList};
  if (OnAdvancedRoot()) ShowMessageDialogPage(kHotKeys, exit_action::kNotice);
}

bool RunExitItem(UINT16 number) {
  for (const EXIT_ITEM_ROW& row : kExitItems) {
    if (row.number == (number & 0xFF)) {
      row.handler();
      return true;
    }
  }
  return false;
}

void OnF2Key() {
  if (OnAdvancedRoot()) ConfirmLoadPreviousValues();
}

void OnF5Key() {
  if (OnAdvancedRoot() || OnEasyModeRoot()) ConfirmLoadOptimizedDefaults();
}

void WriteBootPriorityOrder() {
  if (gDraggedOrders.bootOrder == nullptr || VariableCount() <= slot::kBootOrder) return;
  UINTN size = 0;
  void* cached = GetCachedVariableCopy(slot::kBootOrder, &size);
  if (cached != nullptr && size == gDraggedOrders.bootOrderSize) {
    IgnoreStatus(WriteCachedValue(slot::kBootOrder, 0, size, gDraggedOrders.bootOrder));
  }
  IgnoreStatus(FreePoolAndClear(&cached));
}

void OnF10Key() {
  WriteBootPriorityOrder();
  if (OnAdvancedRoot() || OnEasyModeRoot()) ShowSaveReviewDialog();
}

void OnEscapeKey() {
  if (OnAdvancedRoot()) return Confirm(MessageBoxRow::ExitWithoutSaving, exit_action::kLeaveAdvancedMode);
  // A dialog, a popup or a sub-page: the page the user works on comes back.
  ReturnToCurrentPage();
}

void InstallSetupHotKeys() {
  SetHotKey(SetupHotKey::F10, OnF10Key);
  SetHotKey(SetupHotKey::F2, OnF2Key);
  SetHotKey(SetupHotKey::F5, OnF5Key);
  SetHotKey(SetupHotKey::F1, ShowGeneralHelp);
  SetHotKey(SetupHotKey::Escape, OnEscapeKey);
  SetHotKey(SetupHotKey::F11, DoNothing);
}
