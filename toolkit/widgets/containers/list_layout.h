#pragma once
// Stacks a node's children one after another along one axis: rows of a list, tabs of a bar.
// Hidden children and children excluded from arrangement take no room.

#include "toolkit/tree/layout_manager.h"

namespace list_axis {
inline constexpr INT32 kHorizontal = 0;
inline constexpr INT32 kVertical = 1;
}  // namespace list_axis

// The orientation attribute of lists and panels (not the same numbers as the axis).
namespace list_orientation {
inline constexpr INT32 kVertical = 0;
inline constexpr INT32 kHorizontal = 1;
}  // namespace list_orientation

class CListLayout : public CLayoutManager {
 public:
  CListLayout(INT32 axis, INT32 startOffset, INT32 gap) : axis_(axis), startOffset_(startOffset), gap_(gap) {}

  void Arrange(CRenderNode* node) override;
  void OnChildAdded(CRenderNode* node, CRenderNode* child) override;
  void OnChildRemoved(CRenderNode* node, CRenderNode* child) override;

  void SetAxis(INT32 axis) { axis_ = axis; }
  void SetStartOffset(INT32 offset) { startOffset_ = offset; }
  void SetSpacing(INT32 gap) { gap_ = gap; }
  INT32 Axis() const { return axis_; }
  INT32 StartOffset() const { return startOffset_; }
  INT32 Spacing() const { return gap_; }

 private:
  INT32 axis_;
  INT32 startOffset_;
  INT32 gap_;
};
