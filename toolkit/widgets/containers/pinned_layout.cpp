#include "toolkit/widgets/containers/pinned_layout.h"

#include <algorithm>
#include <new>

#include "toolkit/tree/render_node.h"

namespace {

struct Box {
  float left, top, right, bottom;
  bool Empty() const { return !(left < right) || !(top < bottom); }
};

Box BoxOf(const CRenderNode* node) {
  const auto x = static_cast<float>(node->GetX());
  const auto y = static_cast<float>(node->GetY());
  return {x, y, x + static_cast<float>(node->GetWidth()), y + static_cast<float>(node->GetHeight())};
}

// Touching edges do not overlap, and an empty box overlaps nothing.
bool Overlap(const Box& a, const Box& b) {
  return !a.Empty() && !b.Empty() && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

const CRenderNode* FirstOverlapped(const Box& box, CRenderNode* const* obstacles, INT32 count) {
  for (INT32 i = 0; i < count; ++i) {
    if (Overlap(box, BoxOf(obstacles[i]))) return obstacles[i];
  }
  return nullptr;
}

INT32 CountChildren(const CRenderNode* node) {
  INT32 count = 0;
  for (const CRenderNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ++count;
  return count;
}

}  // namespace

void CPinnedLayout::OnChildAdded(CRenderNode* node, CRenderNode* child) {
  AddItem(child);
  node->ArrangeChildren();
}

void CPinnedLayout::OnChildRemoved(CRenderNode* node, CRenderNode* child) {
  CLayoutManager::OnChildRemoved(node, child);
  node->ArrangeChildren();
}

void CPinnedLayout::Arrange(CRenderNode* node) {
  if (node == nullptr) return;
  const INT32 room = CountChildren(node);
  auto** obstacles = new (std::nothrow) CRenderNode*[room > 0 ? room : 1];
  if (obstacles == nullptr) return;
  const bool fromBottomRight = mode_ == pinned_mode::kFromBottomRight;
  const auto first = [&] { return fromBottomRight ? node->GetLastChild() : node->GetFirstChild(); };
  const auto next = [&](CRenderNode* c) { return fromBottomRight ? c->GetPrevSibling() : c->GetNextSibling(); };

  INT32 count = 0;
  for (CRenderNode* c = first(); c != nullptr && count < room; c = next(c)) {
    if (c->IsNoParentArrange()) obstacles[count++] = c;
  }
  // Each step passes one obstacle; with a negative spacing a child could step back onto one it
  // passed, so the steps are bounded by what non-negative spacings need.
  const INT32 stepLimit = (room + 1) * (room + 1);
  for (CRenderNode* c = first(); c != nullptr; c = next(c)) {
    if (c->IsNoParentArrange()) continue;
    const INT32 w = c->GetWidth();
    const INT32 h = c->GetHeight();
    INT32 x = fromBottomRight ? node->GetWidth() - w - 10 : startX_;
    INT32 y = fromBottomRight ? node->GetHeight() - h : startY_;
    for (INT32 step = 0; step < stepLimit; ++step) {
      const auto fx = static_cast<float>(x);
      const auto fy = static_cast<float>(y);
      const CRenderNode* hit =
          FirstOverlapped({fx, fy, fx + static_cast<float>(w), fy + static_cast<float>(h)}, obstacles, count);
      if (hit == nullptr) break;
      const Box b = BoxOf(hit);
      if (fromBottomRight) {
        x = static_cast<INT32>(b.left - static_cast<float>(w) - 15);
        if (x < 0) {
          x = startX_;
          y = static_cast<INT32>(b.bottom + static_cast<float>(spacingY_));
        }
      } else {
        x = static_cast<INT32>(b.right + static_cast<float>(spacingX_));
        if (x + w > node->GetWidth()) {
          x = startX_;
          y = static_cast<INT32>(b.bottom + static_cast<float>(spacingY_));
        }
      }
    }
    c->SetX(x);
    c->SetY(y);
    if (count < room) obstacles[count++] = c;
  }
  delete[] obstacles;
  MeasureContentHeight(node);
}

// Measured over the leading run of visible children, from the first one up to the first hidden.
void CPinnedLayout::MeasureContentHeight(CRenderNode* node) {
  INT32 top = 0;
  INT32 bottom = 0;
  CRenderNode* firstChild = node->GetFirstChild();
  if (firstChild != nullptr && firstChild->IsVisible()) {
    top = firstChild->GetY();
    bottom = firstChild->GetY() + firstChild->GetHeight();
    for (CRenderNode* c = firstChild; c != nullptr && c->IsVisible(); c = c->GetNextSibling()) {
      top = std::min(top, c->GetY());
      bottom = std::max(bottom, c->GetY() + c->GetHeight());
    }
  }
  contentHeight_ = top == bottom ? 0 : bottom + 2 * startY_ - top;
}
