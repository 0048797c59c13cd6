#include "toolkit/widgets/containers/dialog_frame.h"

#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/containers/container_nav.h"

CDialogFrame::CDialogFrame(CRenderNode* parent) : CPageContainer(parent) {
  dialogSlide.timing.duration = kPageSlideMs;
  dialogSlide.target = &slideTarget_;
}

CDialogFrame::~CDialogFrame() {
  if (timerId_ != 0) CTimerService::Instance()->RemoveTimer(timerId_);
  dialogSlide.Stop();
}

// The dialog registers the period a second time for itself, so a dialog with a page timer
// reports each tick twice; the page code counts on that.
void CDialogFrame::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CPageContainer::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    if (a->Id == Attr::PageTimer) timerId_ = ReplaceCallbackTimer(&timer_, timerId_, a->U8());
  }
}

void CDialogFrame::OnDialogSlideStep(double t) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  node->SetX(static_cast<INT32>(slideStartX + (slideEndX - slideStartX) * t));
  node->SetY(static_cast<INT32>(slideStartY + (slideEndY - slideStartY) * t));
}

void CDialogFrame::OnDialogSlideEnd() {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  node->SetX(finalX);
  node->SetY(finalY);
  sliding = false;
}

void CDialogFrame::Cycle(bool forward) {
  CRenderNode* node = Node();
  if (CRenderNode* found = FindSiblingFocusable(node, node->GetLinkedNode(), forward, true)) {
    CUISystem::Instance()->SetFocus(found);
  }
}

// Events never leave a dialog: the page behind it must not move its own focus.
void CDialogFrame::OnEvent(UINT32 code) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  switch (code) {
    case ui_event::kNavigateLeft:
    case ui_event::kNavigateUp:
      Cycle(false);
      return;
    case ui_event::kNavigateRight:
    case ui_event::kNavigateDown:
    case ui_event::kNextField:
      Cycle(true);
      return;
    case ui_event::kChildFocused:
      LinkFocusedChild(*this, true);
      return;
    default:
      return;
  }
}
