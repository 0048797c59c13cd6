#include "frontend/bridge/action_requests.h"

#include "engine/forms/values/callbacks.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/setup_entry.h"

namespace {

// The browser action requests of the UEFI form browser.
enum ActionRequest : UINTN {
  kRequestReset = 1,
  kRequestSubmit = 2,
  kRequestExit = 3,
  kRequestFormSubmitExit = 4,
  kRequestFormDiscardExit = 5,
  kRequestFormApply = 6,
  kRequestFormDiscard = 7,
};

// The rows show the values the cache holds again, after a discard put the stored ones back.
void ShowDiscardedValues() {
  if (gFormPages.currentControlList == nullptr) return;
  MarkNodeTreeForRefresh(gFormPages.currentControlList);
  ApplyNodeUpdates(gFormPages.currentControlList);
}

}  // namespace

EFI_STATUS ProcessFrontEndActionRequest(UINTN request) {
  CFrontEndDialogs& dialogs = FrontEndDialogs();
  const UINT32 page = gFormPages.currentEnginePage;
  switch (request) {
    case kRequestReset:
      dialogs.ConfirmResetWithoutSaving();
      break;
    case kRequestSubmit:
      dialogs.ConfirmSaveAndExit();
      break;
    case kRequestExit:
      dialogs.ConfirmExitWithoutSaving();
      break;
    case kRequestFormSubmitExit:
      IgnoreStatus(SubmitPageValues(page));
      IgnoreStatus(ExitCurrentForm(nullptr));
      break;
    case kRequestFormDiscardExit:
      // The stored values replace the cache: the value the callback left must not follow them.
      gChangedByAction = 1;
      IgnoreStatus(DiscardPageValues(page));
      ShowDiscardedValues();
      IgnoreStatus(ExitCurrentForm(nullptr));
      break;
    case kRequestFormApply:
      IgnoreStatus(SubmitPageValues(page));
      break;
    case kRequestFormDiscard:
      gChangedByAction = 1;
      IgnoreStatus(DiscardPageValues(page));
      ShowDiscardedValues();
      break;
    default:
      break;
  }
  ClearVisitedPages();
  return EFI_SUCCESS;
}
