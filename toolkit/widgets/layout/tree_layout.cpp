#include "toolkit/widgets/layout/tree_layout.h"

#include "toolkit/tree/render_node.h"

void CTreeLayout::Arrange(CRenderNode* node) {
  if (node == nullptr) return;
  const auto shown = [](const CRenderNode* child) { return child->IsVisible() && !child->IsNoParentArrange(); };
  const CRenderNode* first = node->GetFirstChild();
  // The extent is measured from the first child; when that one is hidden it starts at 0.
  bool started = first == nullptr || !shown(first);
  INT32 top = 0;
  INT32 bottom = 0;
  INT32 y = marginY_;
  for (CRenderNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!shown(child)) continue;
    child->SetX(marginX_ + kIndent);
    child->SetY(y);
    const INT32 childTop = child->GetY();
    const INT32 childBottom = childTop + child->GetHeight();
    if (!started) {
      top = childTop;
      bottom = childBottom;
      started = true;
    } else {
      top = childTop < top ? childTop : top;
      bottom = childBottom > bottom ? childBottom : bottom;
    }
    y += child->GetHeight() + gap_;
  }
  const INT32 extent = bottom - top;
  contentHeight_ = extent != 0 ? extent + 2 * marginY_ : 0;
}

void CTreeLayout::OnChildAdded(CRenderNode* node, CRenderNode* child) {
  if (!AddItem(child)) return;
  Arrange(node);
  ++childCount_;
}

void CTreeLayout::OnChildRemoved(CRenderNode* node, CRenderNode* child) {
  const bool wasItem = IndexOf(child) >= 0;
  CLayoutManager::OnChildRemoved(node, child);
  Arrange(node);
  if (wasItem) --childCount_;
}

INT32 CTreeLayout::IndexOf(const CRenderNode* item) const {
  for (UINT16 i = 0; i < ItemCount(); ++i) {
    if (Item(i) == item) return i;
  }
  return -1;
}
