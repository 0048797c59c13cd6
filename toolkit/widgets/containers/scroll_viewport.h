#pragma once
// A component that clips one content node and scrolls it: dragged and flung by the pointer
// through a kinetic scroller, with a thin scroll bar thumb on a vertical viewport. The content
// may scroll from (viewport size - content size) up to 0 on each axis.

#include "toolkit/runtime/kinetic.h"
#include "toolkit/tree/component.h"

namespace viewport_axis {
inline constexpr INT32 kVertical = 1;
// Both axes: the scroll and horizontal lists scroll either way.
inline constexpr INT32 kBoth = 2;
}  // namespace viewport_axis

class CScrollViewport : public CComponent {
 public:
  static constexpr INT32 kThumbLeft = 10;  // from the right edge
  static constexpr INT32 kThumbRight = 7;  // from the right edge
  static constexpr INT32 kThumbMinimum = 10;

  CScrollViewport(CRenderNode* parent, INT32 axis);
  ~CScrollViewport() override;

  void SetContent(CRenderNode* content);
  CRenderNode* Content() const { return content_.Get(); }
  void UpdateBounds();
  CKineticScroller& Scroller() { return scroller_; }

  // The thumb's top and height in the viewport, or false when there is none to show.
  bool GetThumb(INT32* top, INT32* height) const;

  void Paint(COffscreenSurface& surface) override;
  void OnPointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnEvent(UINT32 code) override;

 private:
  void UpdateXBounds();
  void UpdateYBounds();

  INT32 axis_;
  CKineticScroller scroller_;
  NodeRef content_;
};

// A viewport under `parent` (its node held by the tree alone, remembered in `viewportNode`)
// scrolling a new content node that carries the layout manager; the content, or none.
CRenderNode* MakeScrollingContent(CRenderNode* parent, INT32 axis, CLayoutManager* layout, NodeRef* viewportNode);
