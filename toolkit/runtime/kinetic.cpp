#include "toolkit/runtime/kinetic.h"

#include <cmath>
#include <cstdlib>

#include "platform/hardware/hardware.h"

namespace {

// Raised to the minimum, then lowered to the maximum. Unless the owner set bounds, -1 is none.
INT32 Clamp(INT32 value, INT32 minimum, INT32 maximum, bool set) {
  if (set || minimum != kNoBound) value = value < minimum ? minimum : value;
  if (set || maximum != kNoBound) value = value > maximum ? maximum : value;
  return value;
}

}  // namespace

double ElapsedMilliseconds(UINT64 from, UINT64 to) {
  const UINT64 f = GetTscFrequency();
  const UINT64 ticks = to - from;
  if (f == 0) return 1;
  const UINT64 remainder = ticks % f;
  const int shift = RemainderShift(remainder);
  const UINT64 nanoseconds = (ticks / f) * 1'000'000'000ull + (remainder >> shift) * 1'000'000'000ull / (f >> shift);
  const double ms = static_cast<double>(nanoseconds) / 1'000'000.0;
  return ms == 0 ? 1 : ms;
}

void CDragTracker::OnPress() {
  if (node) {
    CUISystem* ui = CUISystem::Instance();
    pressX = ui->CursorX();
    pressY = ui->CursorY();
    offsetX = node->GetAbsX() - pressX;
    offsetY = node->GetAbsY() - pressY;
    if (listenerSlot < 0) listenerSlot = ui->AddPointerListener(this);
    tracking = true;
  }
  ring = 0;
  sampleCount = 0;
}

void CDragTracker::Sample(INT32 x, INT32 y) {
  previousTime = lastTime;
  previousX = lastX;
  previousY = lastY;
  lastTime = ReadTimeStamp();
  lastX = x;
  lastY = y;
  const double ms = ElapsedMilliseconds(previousTime, lastTime);
  samplesX[ring] = (x - previousX) * 1000.0 / ms;
  samplesY[ring] = (y - previousY) * 1000.0 / ms;
  ++sampleCount;
  ring = (ring + 1) % 5;
}

void CDragTracker::OnMove(INT32 x, INT32 y, UINT32 flags) {
  if (tracking && node) {
    CRenderNode* parent = node->GetParent();
    const INT32 baseX = parent != nullptr ? parent->GetAbsX() : 0;
    const INT32 baseY = parent != nullptr ? parent->GetAbsY() : 0;
    const INT32 newX = Clamp(x + offsetX - baseX, minX, maxX, boundsSet);
    INT32 newY = y + offsetY - baseY;
    if (proportional) newY = pressY + offsetY + (node->GetHeight() * (pressY - y)) / 456 - baseY;
    newY = Clamp(newY, minY, maxY, boundsSet);
    NodeHold hold(node.Get());
    if (axisMode != axis_mode::kVertical) node->SetX(newX);
    if (node && axisMode != axis_mode::kHorizontal) node->SetY(newY);
  }
  Sample(x, y);
}

void CDragTracker::OnRelease() {
  if (listenerSlot >= 0) {
    CUISystem::Instance()->RemovePointerListener(listenerSlot);
    listenerSlot = -1;
  }
  tracking = false;
  velocityX = velocityY = 0;
  CUISystem* ui = CUISystem::Instance();
  if (sampleCount >= 5 && (std::abs(ui->CursorX() - pressX) > 10 || std::abs(ui->CursorY() - pressY) > 10)) {
    double sumX = 0, sumY = 0;
    for (int i = 0; i < 5; ++i) {
      sumX += samplesX[i];
      sumY += samplesY[i];
    }
    velocityX = sumX / 5.0;
    velocityY = sumY / 5.0;
  }
}

CKineticScroller::CKineticScroller(UINT32 axis) : animation(EaseLinear), axisMode(axis) {
  tracker.axisMode = axis;
  animation.target = this;
}

void CKineticScroller::SetTarget(CRenderNode* target) {
  node = target;
  tracker.node = target;
}

void CKineticScroller::SetBounds(INT32 minimumX, INT32 minimumY, INT32 maximumX, INT32 maximumY) {
  minX = tracker.minX = minimumX;
  minY = tracker.minY = minimumY;
  maxX = tracker.maxX = maximumX;
  maxY = tracker.maxY = maximumY;
  boundsSet = tracker.boundsSet = true;
}

void CKineticScroller::BeginTracking() {
  animation.Stop();
  tracker.OnPress();
}

void CKineticScroller::Fling() {
  tracker.OnRelease();
  const auto vx = static_cast<INT32>(tracker.velocityX);
  const auto vy = static_cast<INT32>(tracker.velocityY);
  if ((axisMode == axis_mode::kHorizontal && vx == 0) || (axisMode == axis_mode::kVertical && vy == 0) ||
      (axisMode == axis_mode::kBoth && vx == 0 && vy == 0) || !node) {
    return;
  }
  const float tx = std::fabs(static_cast<float>(vx) / deceleration);
  const float ty = std::fabs(static_cast<float>(vy) / deceleration);
  float duration = tx > ty ? tx : ty;
  if (duration < 0.5f) duration = 0.5f;
  startX = node->GetX();
  startY = node->GetY();
  const double sx = vx >= 0 ? 1 : -1;
  const double sy = vy >= 0 ? 1 : -1;
  stopX = static_cast<INT32>(vx * tx + startX - sx * deceleration * tx * tx / 2);
  stopY = static_cast<INT32>(vy * ty + startY - sy * deceleration * ty * ty / 2);
  if (snapping) {
    if (snapStepX != 0) {
      const INT32 step = vx < 0 ? -snapStepX : snapStepX;
      stopX = ((stopX + step / 2) / step) * step;
    }
    if (snapStepY != 0) {
      const INT32 step = vy < 0 ? -snapStepY : snapStepY;
      stopY = ((stopY + step / 2) / step) * step;
    }
  }
  animation.Stop();
  animation.timing.duration = static_cast<UINT32>(duration * 1000);
  animation.easing = flingEasing;
  animation.Start();
}

void CKineticScroller::OnAnimationStep(UINT32 id, double value) {
  if (!node) return;
  const INT32 x = Clamp(static_cast<INT32>(startX + (stopX - startX) * value), minX, maxX, boundsSet);
  const INT32 y = Clamp(static_cast<INT32>(startY + (stopY - startY) * value), minY, maxY, boundsSet);
  NodeHold hold(node.Get());
  if (axisMode != axis_mode::kVertical) node->SetX(x);
  if (node && axisMode != axis_mode::kHorizontal) node->SetY(y);
}

void CResizeTracker::OnPress() {
  if (!node) return;
  CUISystem* ui = CUISystem::Instance();
  pressX = ui->CursorX();
  pressY = ui->CursorY();
  startWidth = node->GetWidth();
  startHeight = node->GetHeight();
  if (listenerSlot < 0) listenerSlot = ui->AddPointerListener(this);
  tracking = true;
}

void CResizeTracker::OnMove(INT32 x, INT32 y, UINT32 flags) {
  if (!tracking || !node) return;
  const INT32 width = Clamp(startWidth + (x - pressX), minWidth, maxWidth, boundsSet);
  const INT32 height = Clamp(startHeight + (y - pressY), minHeight, maxHeight, boundsSet);
  NodeHold hold(node.Get());
  if (axisMode != axis_mode::kVertical) node->SetWidth(width);
  if (node && axisMode != axis_mode::kHorizontal) node->SetHeight(height);
}

void CResizeTracker::OnRelease() {
  if (listenerSlot >= 0) {
    CUISystem::Instance()->RemovePointerListener(listenerSlot);
    listenerSlot = -1;
  }
  tracking = false;
}

CDivider::CDivider(CRenderNode* parent, INT32 dividerStyle, bool isVertical)
    : CComponent(parent), style(dividerStyle), vertical(isVertical) {
  if (CRenderNode* n = GetNode()) n->SetContentDirty(true);
}

void CDivider::Paint(COffscreenSurface& surface) {
  gfx::Canvas& canvas = *surface.canvas;
  const CRenderNode* n = GetNode();
  const float w = static_cast<float>(n->GetWidth());
  const float h = static_cast<float>(n->GetHeight());
  // The line sits on a whole pixel.
  const INT32 halfWidth = n->GetWidth() / 2;
  const INT32 halfHeight = n->GetHeight() / 2;
  const float halfW = static_cast<float>(halfWidth);
  const float halfH = static_cast<float>(halfHeight);
  gfx::Paint paint;
  paint.style = gfx::Paint::Style::Stroke;
  paint.antiAlias = false;
  paint.color = n->GetForegroundColor();
  const gfx::Argb color = paint.color;
  gfx::RadialGradient gradient;
  switch (style) {
    case 0:
      paint.strokeWidth = 1;
      if (vertical) {
        canvas.DrawLine({w - 0.5f, 0}, {w - 0.5f, h}, paint);
      } else {
        canvas.DrawLine({0, h - 0.5f}, {w, h - 0.5f}, paint);
      }
      return;
    case 1:
      break;
    case 4:
      if (w > 0) gradient = {{w, halfH}, w, color, 0};
      break;
    case 5:
      if (w > 0) gradient = {{0, halfH}, w, color, color & 0x00FFFFFF};
      break;
    case 6:
      if (halfW > 0) gradient = {{halfW, halfH}, halfW, color, 0};
      break;
    default:
      return;
  }
  if (gradient.radius > 0) paint.gradient = &gradient;
  // The stroke is centred on the node's exact middle, so a line as thick as the node covers
  // every one of its rows (or columns).
  if (vertical) {
    paint.strokeWidth = w;
    canvas.DrawLine({w / 2, 0}, {w / 2, h}, paint);
  } else {
    paint.strokeWidth = h;
    canvas.DrawLine({0, h / 2}, {w, h / 2}, paint);
  }
}
