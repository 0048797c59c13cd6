// The POST services' user-interface slots while the front end owns the screen: its message
// box, popup menu and progress box answer graphically, and the text progress bar draws nothing.

#include "engine/core/post/post_services.h"
#include "frontend/model/form_pages.h"
#include "frontend/session/session.h"
#include "platform/runtime/services.h"

namespace {

struct ENGINE_POST_OPERATIONS {
  decltype(POST_SERVICES_PROTOCOL::ShowMessageBox) showMessageBox = nullptr;
  decltype(POST_SERVICES_PROTOCOL::InitProgressBar) initProgressBar = nullptr;
  decltype(POST_SERVICES_PROTOCOL::StepProgressBar) stepProgressBar = nullptr;
  decltype(POST_SERVICES_PROTOCOL::ShowPopupMenu) showPopupMenu = nullptr;
  decltype(POST_SERVICES_PROTOCOL::ShowProgressBox) showProgressBox = nullptr;
};
// The engine's own operations, taken from its table before anything replaced them.
ENGINE_POST_OPERATIONS gEngineOperations;

EFI_STATUS EFIAPI NoProgressBar(UINTN, UINTN, UINTN, UINTN, UINTN) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI NoProgressStep() { return EFI_SUCCESS; }

}  // namespace

void CaptureEnginePostOperations() {
  gEngineOperations = {gPostServices.ShowMessageBox, gPostServices.InitProgressBar, gPostServices.StepProgressBar,
                       gPostServices.ShowPopupMenu, gPostServices.ShowProgressBox};
}

bool ReplacePostOperations(const GRAPHICAL_POST_OPERATIONS* operations) {
  auto* services = LocateProtocol<POST_SERVICES_PROTOCOL>();
  if (services == nullptr || operations == nullptr) return false;
  if (gEngineOperations.showMessageBox == nullptr) CaptureEnginePostOperations();
  services->ShowMessageBox = operations->ShowMessageBox;
  services->InitProgressBar = NoProgressBar;
  services->StepProgressBar = NoProgressStep;
  services->ShowPopupMenu = operations->ShowPopupMenu;
  services->ShowProgressBox = operations->ShowProgressBox;
  return true;
}

void RestorePostOperations() {
  auto* services = LocateProtocol<POST_SERVICES_PROTOCOL>();
  if (services == nullptr || gEngineOperations.showMessageBox == nullptr) return;
  services->ShowMessageBox = gEngineOperations.showMessageBox;
  services->InitProgressBar = gEngineOperations.initProgressBar;
  services->StepProgressBar = gEngineOperations.stepProgressBar;
  services->ShowPopupMenu = gEngineOperations.showPopupMenu;
  services->ShowProgressBox = gEngineOperations.showProgressBox;
}
