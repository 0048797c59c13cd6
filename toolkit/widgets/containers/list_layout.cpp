#include "toolkit/widgets/containers/list_layout.h"

#include "toolkit/tree/render_node.h"

void CListLayout::Arrange(CRenderNode* node) {
  if (node == nullptr) return;
  INT32 position = startOffset_;
  for (CRenderNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible() || child->IsNoParentArrange()) continue;
    if (axis_ == list_axis::kHorizontal) {
      child->SetX(position);
      position += child->GetWidth();
    } else {
      child->SetY(position);
      position += child->GetHeight();
    }
    position += gap_;
  }
}

void CListLayout::OnChildAdded(CRenderNode* node, CRenderNode* child) {
  AddItem(child);
  node->ArrangeChildren();
}

void CListLayout::OnChildRemoved(CRenderNode* node, CRenderNode* child) {
  CLayoutManager::OnChildRemoved(node, child);
  node->ArrangeChildren();
}
