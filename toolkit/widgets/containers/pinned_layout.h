#pragma once
// Places free children around fixed ones. Children excluded from arrangement keep the place
// their owner gave them and are obstacles; every other child starts at a corner and steps past
// the obstacles it meets until it overlaps none, then becomes an obstacle itself. Pickers and
// layout panels use it.

#include "toolkit/tree/layout_manager.h"

namespace pinned_mode {
// Right to left from the bottom-right corner.
inline constexpr INT32 kFromBottomRight = 3;
}  // namespace pinned_mode

class CPinnedLayout : public CLayoutManager {
 public:
  void Arrange(CRenderNode* node) override;
  void OnChildAdded(CRenderNode* node, CRenderNode* child) override;
  void OnChildRemoved(CRenderNode* node, CRenderNode* child) override;

  void SetMarginX(INT32 value) { startX_ = value; }
  void SetMarginY(INT32 value) { startY_ = value; }
  void SetSpacingX(INT32 value) { spacingX_ = value; }
  void SetSpacingY(INT32 value) { spacingY_ = value; }
  void SetMode(INT32 mode) { mode_ = mode; }
  INT32 Mode() const { return mode_; }
  // The height the children need; -1 until the first arrangement.
  INT32 ContentHeight() const { return contentHeight_; }

 private:
  void MeasureContentHeight(CRenderNode* node);

  INT32 startX_ = 0;
  INT32 startY_ = 0;
  INT32 spacingX_ = 0;
  INT32 spacingY_ = 0;
  INT32 contentHeight_ = -1;
  INT32 mode_ = 0;
};
