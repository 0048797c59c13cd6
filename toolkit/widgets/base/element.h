#pragma once
// The element: the base of every widget. It owns one render node and, under it, the frame
// node where a widget puts its visible parts (clipped, inset from the node's edges). It paints
// the node's background as a rounded rectangle (shadow, border, fill, as the node's drawing
// flags ask) and hands a press to its drag or resize tracker or its kinetic scroller when one
// is switched on, else to the parent node.

#include "toolkit/runtime/kinetic.h"
#include "toolkit/tree/component.h"

class CElement : public CComponent {
 public:
  // Builds the node (under `parent`, which may be none) and its frame node.
  explicit CElement(CRenderNode* parent);

  void Paint(COffscreenSurface& surface) override;
  void OnPointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  // The frame node follows the node's size, less twice the frame inset.
  void OnWidthChanged() override;
  void OnHeightChanged() override;

  // The tracker's record: `tracking` is set between a press and its release.
  const CDragTracker& GetDragTracker() const { return dragTracker; }
  // The element's node while it lives, else none (the node may die before its owner).
  CRenderNode* Node() const { return liveNode_.Get(); }
  CRenderNode* FrameNode() const { return frame_.Get(); }
  // Moves the frame node to the insets.
  void SetFrameInsets(INT32 x, INT32 y);

  INT32 frameInsetX = 30;
  INT32 frameInsetY = 30;
  UINT32 fillColor = 0x80FFFFFF;
  UINT32 borderColor = 0xFF404040;
  UINT32 shadowColor = 0xFF000000;
  INT32 cornerRadius = 5;
  INT32 shadowInset = 10;
  bool draggable = false;
  bool resizable = false;
  bool scrollable = false;
  CDragTracker dragTracker;
  CResizeTracker resizeTracker;
  CKineticScroller scroller{axis_mode::kBoth};

 protected:
  // Gives back any pointer-listener slot a tracker still holds, so that no press in progress
  // reaches a freed element.
  ~CElement() override;

 private:
  NodeRef liveNode_;
  NodeRef frame_;
};
