#include "toolkit/widgets/containers/scroll_viewport.h"

#include <new>

#include "toolkit/runtime/deferred_update.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/layout_manager.h"
#include "toolkit/widgets/containers/container_nav.h"

namespace {

// Repaints the viewport (its thumb) once a pass when it or its content moved.
class CRedrawUpdate : public CDeferredUpdate {
 public:
  explicit CRedrawUpdate(CRenderNode* viewport) : viewport_(viewport) {}
  void Update() override {
    if (viewport_) viewport_->RequestLayout();
  }

 private:
  NodeRef viewport_;
};

class CBoundsUpdate : public CDeferredUpdate {
 public:
  explicit CBoundsUpdate(CScrollViewport* viewport) : viewport_(viewport->GetNode()), owner_(viewport) {}
  void Update() override {
    if (viewport_) owner_->UpdateBounds();
  }

 private:
  NodeRef viewport_;  // the owner lives as long as its node
  CScrollViewport* owner_;
};

void Listen(CRenderNode* node, CDeferredUpdate* update, UINT64 mask) {
  if (update == nullptr) return;
  node->AddListener(update, mask);
  update->Release();
}

bool PassedOn(UINT32 code) {
  switch (code) {
    case ui_event::kReorder:
    case ui_event::kNavigateLeft:
    case ui_event::kNavigateRight:
    case ui_event::kNavigateUp:
    case ui_event::kNavigateDown:
    case ui_event::kContainerEvent:
    case ui_event::kNextField:
    case ui_event::kPageUp:
    case ui_event::kPageDown:
    case ui_event::kFirstItem:
    case ui_event::kLastItem:
    case ui_event::kChildFocused:
    case ui_event::kChildBlurred:
      return true;
    default:
      return false;
  }
}

}  // namespace

CScrollViewport::CScrollViewport(CRenderNode* parent, INT32 axis)
    : CComponent(parent), axis_(axis), scroller_(static_cast<UINT32>(axis)) {
  CRenderNode* node = GetNode();
  if (node == nullptr) return;
  node->SetClipChildren(true);
  node->SetHitTestable(true);
  node->SetContentDirty(true);
  Listen(node, new (std::nothrow) CRedrawUpdate(node), node_event::kYChanged);
}

// The scroller's animation gives its manager slot back as it goes.
CScrollViewport::~CScrollViewport() = default;

void CScrollViewport::SetContent(CRenderNode* content) {
  content_ = content;
  scroller_.SetTarget(content);
  if (content == nullptr) return;
  UpdateBounds();
  Listen(content, new (std::nothrow) CBoundsUpdate(this), node_event::kWidthChanged | node_event::kHeightChanged);
  // The thumb follows the content as it scrolls.
  Listen(content, new (std::nothrow) CRedrawUpdate(GetNode()), node_event::kYChanged);
}

void CScrollViewport::UpdateXBounds() {
  if (!content_ || GetNode() == nullptr) return;
  scroller_.SetBounds(GetNode()->GetWidth() - content_->GetWidth(), scroller_.minY, 0, scroller_.maxY);
}

void CScrollViewport::UpdateYBounds() {
  if (!content_ || GetNode() == nullptr) return;
  scroller_.SetBounds(scroller_.minX, GetNode()->GetHeight() - content_->GetHeight(), scroller_.maxX, 0);
}

void CScrollViewport::UpdateBounds() {
  UpdateXBounds();
  UpdateYBounds();
}

void CScrollViewport::OnWidthChanged() { UpdateXBounds(); }

void CScrollViewport::OnHeightChanged() { UpdateYBounds(); }

bool CScrollViewport::GetThumb(INT32* top, INT32* height) const {
  const CRenderNode* node = GetNode();
  if (axis_ != viewport_axis::kVertical || node == nullptr || !content_) return false;
  const INT64 vh = node->GetHeight();
  const INT64 ch = content_->GetHeight();
  if (vh >= ch || ch <= 0) return false;
  INT64 th = vh - ((ch - vh) * vh) / ch;
  if (th == 0) th = kThumbMinimum;
  INT64 ty = -(static_cast<INT64>(content_->GetY()) * vh) / ch;
  if (ty + th > vh) ty = vh - th;
  *top = static_cast<INT32>(ty);
  *height = static_cast<INT32>(th);
  return true;
}

void CScrollViewport::Paint(COffscreenSurface& surface) {
  INT32 top = 0;
  INT32 height = 0;
  if (!GetThumb(&top, &height)) return;
  const auto w = static_cast<float>(GetNode()->GetWidth());
  surface.canvas->Fill({w - kThumbLeft, static_cast<float>(top), w - kThumbRight, static_cast<float>(top + height)},
                       0xFFFFFFFF);
}

void CScrollViewport::OnPointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  CRenderNode* node = GetNode();
  // The press arrives in the coordinates of the node that was hit.
  const INT32 localX = hit != nullptr ? hit->GetAbsX() + x - node->GetAbsX() : x;
  const INT32 localY = hit != nullptr ? hit->GetAbsY() + y - node->GetAbsY() : y;
  INT32 top = 0;
  INT32 height = 0;
  const INT32 w = node->GetWidth();
  scroller_.tracker.proportional = GetThumb(&top, &height) && localX > w - kThumbLeft && localX <= w - kThumbRight &&
                                   localY > top && localY <= top + height;
  scroller_.BeginTracking();
}

void CScrollViewport::OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  scroller_.Fling();
  if (CRenderNode* parent = GetNode()->GetParent()) parent->PointerUp(x, y, flags, hit);
}

void CScrollViewport::OnEvent(UINT32 code) {
  if (PassedOn(code)) GetNode()->BubbleEvent(code);
}

CRenderNode* MakeScrollingContent(CRenderNode* parent, INT32 axis, CLayoutManager* layout, NodeRef* viewportNode) {
  auto* viewport = parent != nullptr ? new (std::nothrow) CScrollViewport(parent, axis) : nullptr;
  CRenderNode* content = nullptr;
  if (viewport != nullptr) {
    *viewportNode = viewport->GetNode();
    content = MakeContentNode(viewport->GetNode(), layout);
    layout = nullptr;
    if (content != nullptr) viewport->SetContent(content);
    viewport->Release();  // the node holds it now
  }
  if (layout != nullptr) layout->Release();
  return content;
}
