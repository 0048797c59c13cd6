// Link controls that stand for an entry of an engine list: booting an entry, running an exit
// item, launching a firmware file or an application; and showing an engine form page.

#include <string.h>

#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/launch.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/health/driver_health.h"
#include "engine/forms/security/hdd_security.h"
#include "engine/forms/submenu/submenu_action.h"
#include "engine/forms/values/question_values.h"
#include "engine/forms/values/special_controls.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/model/control_items.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/session/pointer.h"
#include "frontend/session/session.h"
#include "platform/runtime/services.h"
#include "toolkit/tree/compositor.h"

namespace {

constexpr UINT16 kExitItemSave = 12;
constexpr UINT16 kExitItemDiscard = 13;

// Page 0 is a page like any other; only the all-ones value says no boot-flow row opened setup.
bool EnteredThroughBootFlow() { return gBootFlowStartPage != kNoBootFlowPage; }

struct LAUNCH_SCREEN {
  UINT32 width = 0;
  UINT32 height = 0;
};

void SuspendForLaunch() {
  IgnoreStatus(CScreenBlitter::Instance()->SaveScreen());
  if (CSetupPointerDevice* pointer = SetupPointer()) pointer->Suspend();
}

void RestoreAfterLaunch(const LAUNCH_SCREEN& screen) {
  if (CSetupPointerDevice* pointer = SetupPointer()) pointer->Resume();
  SetNearestGraphicsMode(screen.width, screen.height);
  IgnoreStatus(CScreenBlitter::Instance()->RestoreScreen());
  MarkNodeTreeForRefresh(gFormPages.currentFormPage);
  ApplyNodeUpdates(gFormPages.currentFormPage);
  ShowCurrentFormPage();
}

}  // namespace

bool RunEngineActionFromGui(CONTROL_RECORD* control, PAGE_ITEM* item) {
  LAUNCH_SCREEN screen{gScreenWidth, gScreenHeight};
  if (auto* gop = LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>()) {
    screen = {gop->Mode->Info->HorizontalResolution, gop->Mode->Info->VerticalResolution};
  }
  const SPECIAL_GUID_RECORD* record = nullptr;
  const UINT16 index = GetSpecialControlIndex(control, &record);
  if (index == kNotSpecial || record == nullptr) return false;
  CFrontEndDialogs& dialogs = FrontEndDialogs();
  if ((record->Flags & SPECIAL_FLAG_RUN_ACTION) != 0) {
    switch (record->Kind) {
      case SPECIAL_KIND_BOOT_OVERRIDE:
        if (gResetRequired != 0) {
          dialogs.Confirm(CONFIRMATION::SaveAndReset, EXIT_ACTION::SaveAndReset);
          return true;
        }
        if (EnteredThroughBootFlow()) return true;
        SuspendForLaunch();
        IgnoreStatus(BootMenuEntryByIndex(index));
        RestoreAfterLaunch(screen);
        return true;
      case SPECIAL_KIND_EXIT_ITEMS:
        if (index == kExitItemSave || index == kExitItemDiscard) {
          ShowCurrentFormPage();
          dialogs.RebuildPopupListDialog();
          dialogs.SetPopupListItem(item);
        }
        IgnoreStatus(dialogs.RunExitItem(index) ? EFI_SUCCESS : EFI_NOT_FOUND);
        return true;
      default:
        UpdateListItemState(control, *record, index);
        return false;
    }
  }
  bool done = false;
  bool failed = false;
  bool launched = false;
  if ((record->Flags & SPECIAL_FLAG_LAUNCH) != 0) {
    if (gResetRequired != 0) {
      dialogs.Confirm(CONFIRMATION::SaveAndReset, EXIT_ACTION::SaveAndReset);
      done = true;
    } else if (!EnteredThroughBootFlow()) {
      SuspendForLaunch();
      launched = true;
      if (EFI_ERROR(LaunchFirmwareFile(&record->Guid))) {
        failed = true;
      } else {
        done = true;
      }
    }
  }
  if ((record->Flags & SPECIAL_FLAG_TRY_EACH_PATH) != 0 && !done) {
    if (gResetRequired != 0) {
      dialogs.Confirm(CONFIRMATION::SaveAndReset, EXIT_ACTION::SaveAndReset);
      done = true;
    } else if (!EnteredThroughBootFlow()) {
      if (!launched) SuspendForLaunch();
      launched = true;
      BOOLEAN tried = FALSE;
      done = LaunchEachRecordPath(*record, &tried) != FALSE;
      failed = failed || (tried && !done);
    }
  }
  if (launched) RestoreAfterLaunch(screen);
  if (failed && !done) {
    dialogs.Confirm(CONFIRMATION::SecureBootWarning, EXIT_ACTION::Redraw);
    return true;
  }
  return done;
}

void RedrawControlNode(PAGE_NODE* page, PAGE_RECORD* record) {
  if (page == nullptr || record == nullptr) return;
  gFormPages.currentFormPage = page;
  gFormPages.currentEnginePage = record->PageNumber;
  gFormPages.focusItem = page->item;
  RefreshFormControls(page->firstChild);
  RebuildFormPage(page, record);
  if (PAGE_NODE* list = FindNodeById(page->firstChild, kFormListNodeId)) {
    for (PAGE_NODE* child = list->firstChild; child != nullptr; child = child->nextSibling) {
      if (!HasItem(child) || child->item->record == nullptr) continue;
      UINT64 first = 0;
      memcpy(&first, child->item->record, sizeof(first));
      if (first == record->FormId) {
        gFormPages.focusItem = child->item;
        break;
      }
    }
  }
  ShowPage(page, gFormPages.focusItem);
}

void GoToFormByPageId(UINT16 pageNumber) {
  for (UINT32 i = 0; i < gFormPages.dynamicPageCount; ++i) {
    PAGE_NODE* node = gFormPages.dynamicPages[i];
    bool fixed = false;
    for (UINT32 j = 0; j < gFormPages.fixedPageCount; ++j) fixed = fixed || gFormPages.fixedPages[j] == node;
    if (fixed || node == nullptr || !HasItem(node)) continue;
    PAGE_RECORD* page = node->item->Page();
    if (page == nullptr || page->PageNumber != pageNumber || page->Handle == kRemovedFormSet) continue;
    RedrawControlNode(node, page);
    return;
  }
}
