#include "toolkit/widgets/base/element.h"

#include <new>

namespace {

// Gives a tracker's pointer-listener slot back, but only while the slot still names it: the
// UI system may have handed the slot on after cancelling the press.
void DropListenerSlot(CPointerListener* tracker, int& slot) {
  if (slot < 0) return;
  CUISystem* ui = CUISystem::Instance();
  if (ui->PointerListener(slot) == tracker) ui->RemovePointerListener(slot);
  slot = -1;
}

}  // namespace

CElement::CElement(CRenderNode* parent) : CComponent(parent) {
  CRenderNode* node = GetNode();
  if (node == nullptr) return;
  liveNode_ = node;
  dragTracker.node = node;
  dragTracker.axisMode = axis_mode::kBoth;
  resizeTracker.node = node;
  resizeTracker.axisMode = axis_mode::kBoth;
  scroller.SetTarget(node);
  // SetTarget leaves the scroller unbounded until the owner gives it bounds.
  auto* frame = new (std::nothrow) CRenderNode(node);
  if (frame == nullptr) return;
  frame_ = frame;
  frame->SetClipChildren(true);
  frame->SetX(frameInsetX);
  frame->SetY(frameInsetY);
  node->SetContentDirty(true);
}

CElement::~CElement() {
  DropListenerSlot(&dragTracker, dragTracker.listenerSlot);
  DropListenerSlot(&resizeTracker, resizeTracker.listenerSlot);
  DropListenerSlot(&scroller.tracker, scroller.tracker.listenerSlot);
}

void CElement::SetFrameInsets(INT32 x, INT32 y) {
  frameInsetX = x;
  frameInsetY = y;
  if (CRenderNode* frame = FrameNode()) {
    frame->SetX(x);
    frame->SetY(y);
  }
}

void CElement::Paint(COffscreenSurface& surface) {
  const CRenderNode* node = Node();
  if (node == nullptr || !surface.canvas) return;
  gfx::Canvas& canvas = *surface.canvas;
  const float w = static_cast<float>(node->GetWidth());
  const float h = static_cast<float>(node->GetHeight());
  const float inset = static_cast<float>(shadowInset);
  const gfx::Rect shape = {inset, inset, w - inset, h - inset};
  if (shape.IsEmpty()) return;
  const float radius = cornerRadius > 0 ? static_cast<float>(cornerRadius) : 0.0f;
  const auto drawShape = [&](const gfx::Paint& paint) {
    if (radius > 0) {
      canvas.DrawRoundRect(shape, radius, paint);
    } else {
      canvas.DrawRect(shape, paint);
    }
  };
  if (node->IsDrawShadow() && shadowInset > 2) {
    // An outer glow: the shadow is kept out of the shape, through a clip that runs round the
    // node and back round the shape.
    const gfx::Point outside[] = {{0, 0},
                                  {w, 0},
                                  {w, h},
                                  {0, h},
                                  {0, shape.top},
                                  {shape.left, shape.top},
                                  {shape.left, shape.bottom},
                                  {shape.right, shape.bottom},
                                  {shape.right, shape.top},
                                  {0, shape.top}};
    canvas.Save();
    canvas.ClipPolygon(outside, static_cast<int>(sizeof(outside) / sizeof(outside[0])));
    canvas.DrawShadow(shape, radius, shadowInset - 2, shadowColor);
    canvas.Restore();
  }
  if (node->IsDrawBorder()) {
    // The line straddles the shape's edge and the fill covers its inner half, so what shows
    // is the pixel row just outside the shape: drawn there whole, it stays crisp.
    gfx::Paint paint;
    paint.color = borderColor;
    paint.style = gfx::Paint::Style::Stroke;
    paint.strokeWidth = 1.0f;
    const gfx::Rect outline = shape.Outset(1.0f);
    if (radius > 0) {
      canvas.DrawRoundRect(outline, radius + 1.0f, paint);
    } else {
      canvas.DrawRect(outline, paint);
    }
  }
  if (node->IsDrawFill()) {
    gfx::Paint paint;
    paint.color = fillColor;
    drawShape(paint);
  }
}

void CElement::OnPointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  if (draggable) {
    node->BringToFront();
    dragTracker.OnPress();
  } else if (resizable) {
    resizeTracker.OnPress();
  } else if (scrollable) {
    scroller.BeginTracking();
  } else if (CRenderNode* parent = node->GetParent()) {
    parent->PointerDown(x, y, flags, hit);
  }
}

void CElement::OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  if (draggable) {
    dragTracker.OnRelease();
    if (CRenderNode* parent = node->GetParent()) parent->PointerUp(x, y, flags, hit);
  } else if (resizable) {
    resizeTracker.OnRelease();
  } else if (scrollable) {
    scroller.Fling();
  } else if (CRenderNode* parent = node->GetParent()) {
    parent->PointerUp(x, y, flags, hit);
  }
}

void CElement::OnWidthChanged() {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node != nullptr && frame != nullptr) frame->SetWidth(node->GetWidth() - 2 * frameInsetX);
}

void CElement::OnHeightChanged() {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node != nullptr && frame != nullptr) frame->SetHeight(node->GetHeight() - 2 * frameInsetY);
}
