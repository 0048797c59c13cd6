#pragma once
// Stacks the items of a scroll container along one axis, measures them, keeps a dragged item
// on its axis and lets it trade places with its neighbours.

#include "toolkit/widgets/containers/drag_reorder.h"
#include "toolkit/widgets/containers/list_layout.h"

class CScrollLayout : public CDragReorderLayout {
 public:
  void Arrange(CRenderNode* node) override;
  void OnChildAdded(CRenderNode* node, CRenderNode* child) override;
  void OnChildRemoved(CRenderNode* node, CRenderNode* child) override;
  void FollowDragX() override;
  void FollowDragY() override;

  void SetAxis(INT32 axis) { axis_ = axis; }
  void SetStartOffset(INT32 offset) { startOffset_ = offset; }
  void SetSpacing(INT32 spacing) { spacing_ = spacing; }
  INT32 Axis() const { return axis_; }
  bool IsVertical() const { return axis_ == list_axis::kVertical; }
  // From the first visible item's start to the last one's end, with the start offset at both
  // ends; 0 without items, -1 until the first arrangement.
  INT32 VerticalExtent() const { return verticalExtent_; }
  INT32 HorizontalExtent() const { return horizontalExtent_; }
  UINT32 ChildrenAdded() const { return childrenAdded_; }

 private:
  void Measure(CRenderNode* node);

  INT32 axis_ = list_axis::kVertical;
  INT32 startOffset_ = 0;
  INT32 spacing_ = 0;
  UINT32 childrenAdded_ = 0;
  INT32 verticalExtent_ = -1;
  INT32 horizontalExtent_ = -1;
};
