/*
 * Hosts a flow layout on an inner content node and turns pointer releases and keys into order and
 * focus changes. Attributes pass from the control to the layout, which then arranges the children.
 * A release settles the dragged child first and then rebuilds both child and focus order from the
 * places on screen.
 */
#include "toolkit/widgets/containers/flow_container.h"

#include <new>

#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/focus.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/containers/container_nav.h"

CFlowContainer::CFlowContainer(CRenderNode* parent) : CControl(parent) {
  content_ = MakeContentNode(FrameNode(), new (std::nothrow) CFlowLayout());
}

CFlowLayout* CFlowContainer::Layout() const {
  // The cast relies on the constructor's CFlowLayout; a manager of another type on this node would
  // break it.
  return content_ ? static_cast<CFlowLayout*>(content_->GetLayoutManager()) : nullptr;
}

void CFlowContainer::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  CFlowLayout* layout = Layout();
  if (layout == nullptr) return;
  layout->SetMarginX(ScaleX(layoutMarginX));
  layout->SetMarginY(ScaleY(layoutMarginY));
  layout->SetSpacingX(ScaleX(layoutSpacingX));
  layout->SetSpacingY(ScaleY(layoutSpacingY));
  content_->ArrangeChildren();
}

void CFlowContainer::OnWidthChanged() { OnWidthChangedInner(content_.Get()); }

void CFlowContainer::OnHeightChanged() { OnHeightChangedInner(content_.Get()); }

// The release of a dragged child: it drops into its slot, and the children and the focus
// follow the new order, row by row, so that every later arrangement keeps it.
void CFlowContainer::OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  CFlowLayout* layout = Layout();
  if (layout == nullptr || Node() == nullptr) return;
  NodeHold hold(Node());
  // Drop before sorting: a child let go at y 13 over a row at y 10 would otherwise sort after that
  // whole row.
  layout->DropActiveChild();
  CChildOrder order;
  order.Build(content_.Get(), CChildOrder::By::kRows, true);
  if (order.Count() == 0) return;
  order.Relink(content_.Get());
  content_->ArrangeChildren();
  ReorderFocusables(order.Nodes(), order.Count());
}

bool CFlowContainer::OnKey(UINT32 action) {
  UINT32 kind = 0;
  switch (action) {
    case ActionLeft:
    case ActionUp:
      kind = focus_kind::kPrevious;
      break;
    case ActionRight:
    case ActionDown:
      kind = focus_kind::kNext;
      break;
    case ActionEnd:
      kind = focus_kind::kLastFocusable;
      break;
    case ActionHome:
      // Home is reported as handled whether or not the focus moved; the other keys are handled
      // only when a node was found.
      CUISystem::Instance()->FocusFirst();
      return true;
    default:
      return false;
  }
  return FocusNodeOfKind(*this, kind) != nullptr;
}
