#pragma once
// The layout of a tree row's children: a column of the visible children, each indented by the
// row's indent beyond the margin, one gap apart, and the height the column needs. The row's
// title is its first child and is placed like the others, but only the added children are
// items.

#include "toolkit/tree/layout_manager.h"

class CTreeLayout : public CLayoutManager {
 public:
  static constexpr INT32 kIndent = 20;

  void Arrange(CRenderNode* node) override;
  void OnChildAdded(CRenderNode* node, CRenderNode* child) override;
  void OnChildRemoved(CRenderNode* node, CRenderNode* child) override;

  void SetMarginX(INT32 value) { marginX_ = value; }
  void SetMarginY(INT32 value) { marginY_ = value; }
  // Kept for the layouts that share the parameter set; the tree does not use it.
  void SetSpacingX(INT32 value) { spacingX_ = value; }
  void SetSpacingY(INT32 value) { gap_ = value; }

  // The height of the visible children with the margins; -1 before the first arrangement.
  INT32 ContentHeight() const { return contentHeight_; }
  INT32 ChildCount() const { return childCount_; }
  // The item's index, or -1.
  INT32 IndexOf(const CRenderNode* item) const;
  INT32 currentItem = 0;

 private:
  INT32 marginX_ = 0;
  INT32 marginY_ = 0;
  INT32 spacingX_ = 0;
  INT32 gap_ = 0;
  INT32 contentHeight_ = -1;
  INT32 childCount_ = 0;
};
