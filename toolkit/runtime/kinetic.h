#pragma once
// The pointer behaviours that widgets embed: dragging a node within bounds, kinetic
// scrolling that glides on after the release, and resizing; and the divider line's painting.
// Between press and release a tracker holds one of the UI system's pointer-listener slots.

#include "toolkit/runtime/animation.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/component.h"

namespace axis_mode {
inline constexpr UINT32 kHorizontal = 0;
inline constexpr UINT32 kVertical = 1;
inline constexpr UINT32 kBoth = 2;
}  // namespace axis_mode

// -1 is no bound, so a bound is only a bound when it is not -1.
inline constexpr INT32 kNoBound = -1;

class CDragTracker : public CPointerListener {
 public:
  void OnPress();
  void OnRelease();
  void OnMove(INT32 x, INT32 y, UINT32 flags) override;

  bool tracking = false;
  NodeRef node;
  UINT32 axisMode = axis_mode::kBoth;
  INT32 minX = kNoBound, minY = kNoBound, maxX = kNoBound, maxY = kNoBound;
  // Bounds in force: set when the owner knows them (a viewport's content always has them).
  bool boundsSet = false;
  INT32 pressX = 0, pressY = 0;
  INT32 offsetX = 0, offsetY = 0;
  int listenerSlot = -1;
  UINT64 previousTime = 0;
  INT32 previousX = 0, previousY = 0;
  UINT64 lastTime = 0;
  INT32 lastX = 0, lastY = 0;
  double samplesX[5] = {};
  double samplesY[5] = {};
  INT32 ring = 0;
  INT32 sampleCount = 0;
  double velocityX = 0, velocityY = 0;
  bool proportional = false;

 private:
  void Sample(INT32 x, INT32 y);
};

class CKineticScroller : public CAnimationTarget {
 public:
  explicit CKineticScroller(UINT32 axis);
  CKineticScroller(const CKineticScroller&) = delete;
  CKineticScroller& operator=(const CKineticScroller&) = delete;

  void BeginTracking();
  void Fling();
  void OnAnimationStep(UINT32 id, double value) override;
  // The node and its bounds, in both the press tracker and the glide. Bounds given here are
  // all in force, -1 included: a content one pixel taller than its viewport has minimum -1.
  void SetTarget(CRenderNode* target);
  void SetBounds(INT32 minX, INT32 minY, INT32 maxX, INT32 maxY);
  bool boundsSet = false;

  CDragTracker tracker;
  CAnimation animation;
  NodeRef node;
  UINT32 axisMode;
  float deceleration = 1400.0f;
  INT32 minX = kNoBound, minY = kNoBound, maxX = kNoBound, maxY = kNoBound;
  INT32 startX = 0, startY = 0;
  INT32 stopX = 0, stopY = 0;
  bool snapping = true;
  INT32 snapStepX = 0, snapStepY = 0;
  EasingFunction flingEasing = EaseOutQuad;
};

class CResizeTracker : public CPointerListener {
 public:
  void OnPress();
  void OnRelease();
  void OnMove(INT32 x, INT32 y, UINT32 flags) override;

  NodeRef node;
  UINT32 axisMode = axis_mode::kBoth;
  INT32 minWidth = kNoBound, minHeight = kNoBound, maxWidth = kNoBound, maxHeight = kNoBound;
  bool boundsSet = false;
  bool tracking = false;
  INT32 pressX = 0, pressY = 0;
  INT32 startWidth = 0, startHeight = 0;
  int listenerSlot = -1;
};

// A line in the node's foreground colour, by style: 0 along the last pixel row (or column),
// 1 through the middle as thick as the node, 4 to 6 the middle line fading out radially.
class CDivider : public CComponent {
 public:
  CDivider(CRenderNode* parent, INT32 style, bool vertical);
  void Paint(COffscreenSurface& surface) override;

  INT32 style;
  bool vertical;
};

// Milliseconds between two counter readings, with sub-millisecond precision; never 0.
double ElapsedMilliseconds(UINT64 from, UINT64 to);
