#include "toolkit/widgets/containers/draggable.h"

#include "toolkit/widgets/base/element.h"

namespace {

// The children of the flow and scroll contents are widgets the page factory made.
CElement* WidgetOf(const CRenderNode* child) {
  return child != nullptr ? static_cast<CElement*>(child->GetOwner()) : nullptr;
}

}  // namespace

void SetChildDraggable(CRenderNode* child, bool draggable) {
  CElement* widget = WidgetOf(child);
  if (widget == nullptr) return;
  widget->draggable = draggable;
  widget->dragTracker.axisMode = axis_mode::kBoth;
  child->SetHitTestable(draggable || widget->resizable || widget->scrollable);
}

bool IsChildBeingDragged(const CRenderNode* child) {
  const CElement* widget = WidgetOf(child);
  return widget != nullptr && widget->draggable && widget->GetDragTracker().tracking;
}
