#include "toolkit/widgets/containers/flow_layout.h"

#include <algorithm>

void CFlowLayout::Arrange(CRenderNode* node) {
  if (node == nullptr) return;
  INT32 x = marginX_;
  INT32 y = marginY_;
  INT32 rowHeight = 0;
  for (CRenderNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    // The gap after the child counts: a child that fits only without it starts a new row.
    if (node->GetWidth() < x + child->GetWidth() + spacingX_) {
      x = marginX_;
      y += rowHeight + spacingY_;
      rowHeight = 0;
    }
    child->SetX(x);
    child->SetY(y);
    rowHeight = std::max(rowHeight, child->GetHeight());
    x += child->GetWidth() + spacingX_;
  }
}

void CFlowLayout::OnChildAdded(CRenderNode* node, CRenderNode* child) {
  child->SetId(0);
  TakeChild(node, child);
  Arrange(node);
  ++childrenAdded_;
  drag_.activeChild = child;
}

void CFlowLayout::OnChildRemoved(CRenderNode* node, CRenderNode* child) {
  ReleaseChild(child);
  Arrange(node);
}

void CFlowLayout::FollowDragX() {
  CRenderNode* c = Dragged();
  if (c == nullptr) return;
  CRenderNode* n = drag_.contentNode.Get();
  FollowAlong(Axis::kX, n->GetX() + marginX_, n->GetX() + n->GetWidth() - marginX_ - c->GetWidth());
}

// Rows are not reordered: along y the child is only kept inside the margins.
void CFlowLayout::FollowDragY() {
  CRenderNode* c = Dragged();
  if (c == nullptr) return;
  CRenderNode* n = drag_.contentNode.Get();
  Clamp(Axis::kY, n->GetY() + marginY_, n->GetY() + n->GetHeight() - marginY_ - c->GetHeight());
}
