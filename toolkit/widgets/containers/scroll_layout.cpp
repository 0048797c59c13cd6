#include "toolkit/widgets/containers/scroll_layout.h"

#include <cstdlib>

void CScrollLayout::Arrange(CRenderNode* node) {
  if (node == nullptr) return;
  INT32 position = startOffset_;
  for (CRenderNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    if (IsVertical()) {
      child->SetY(position);
      position += child->GetHeight();
    } else {
      child->SetX(position);
      position += child->GetWidth();
    }
    position += spacing_;
  }
  Measure(node);
}

// Hidden items at either end take no room: the extent covers the visible ones.
void CScrollLayout::Measure(CRenderNode* node) {
  CRenderNode* first = node->GetFirstChild();
  while (first != nullptr && !first->IsVisible()) first = first->GetNextSibling();
  CRenderNode* last = node->GetLastChild();
  while (last != nullptr && !last->IsVisible()) last = last->GetPrevSibling();
  INT32 extent = 0;
  if (first != nullptr && last != nullptr) {
    extent = IsVertical() ? last->GetY() + last->GetHeight() - first->GetY()
                          : last->GetX() + last->GetWidth() - first->GetX();
  }
  if (extent != 0) extent += 2 * startOffset_;
  if (IsVertical()) {
    verticalExtent_ = extent;
  } else {
    horizontalExtent_ = extent;
  }
}

void CScrollLayout::OnChildAdded(CRenderNode* node, CRenderNode* child) {
  TakeChild(node, child);
  Arrange(node);
  ++childrenAdded_;
  drag_.activeChild = child;
  drag_.homeX = child->GetX();
  drag_.homeY = child->GetY();
}

void CScrollLayout::OnChildRemoved(CRenderNode* node, CRenderNode* child) {
  ReleaseChild(child);
  Arrange(node);
}

// The bounds of the content's own formula: at the far end the content's scroll cancels out.
void CScrollLayout::FollowDragX() {
  CRenderNode* c = Dragged();
  if (c == nullptr) return;
  if (IsVertical()) {
    // An item of a vertical list stays on its column.
    if (c->GetX() != drag_.homeX) c->SetX(drag_.homeX);
    return;
  }
  CRenderNode* n = drag_.contentNode.Get();
  const INT32 nx = n->GetX();
  FollowAlong(Axis::kX, nx + startOffset_, std::abs(nx) + nx + n->GetWidth() - startOffset_ - c->GetWidth());
}

void CScrollLayout::FollowDragY() {
  CRenderNode* c = Dragged();
  if (c == nullptr) return;
  if (!IsVertical()) {
    if (c->GetY() != drag_.homeY) c->SetY(drag_.homeY);
    return;
  }
  CRenderNode* n = drag_.contentNode.Get();
  const INT32 ny = n->GetY();
  FollowAlong(Axis::kY, ny + startOffset_, std::abs(ny) + ny + n->GetHeight() - startOffset_ - c->GetHeight());
}
