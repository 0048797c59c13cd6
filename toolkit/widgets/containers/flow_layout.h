#pragma once
// Lays children out left to right in rows that wrap at the node's width, and lets the pointer
// drag them into a new order. The swap search looks along x only, also across rows.

#include "toolkit/widgets/containers/drag_reorder.h"

class CFlowLayout : public CDragReorderLayout {
 public:
  void Arrange(CRenderNode* node) override;
  void OnChildAdded(CRenderNode* node, CRenderNode* child) override;
  void OnChildRemoved(CRenderNode* node, CRenderNode* child) override;
  void FollowDragX() override;
  void FollowDragY() override;

  void SetMarginX(INT32 value) { marginX_ = value; }
  void SetMarginY(INT32 value) { marginY_ = value; }
  void SetSpacingX(INT32 value) { spacingX_ = value; }
  void SetSpacingY(INT32 value) { spacingY_ = value; }
  UINT32 ChildrenAdded() const { return childrenAdded_; }

 private:
  INT32 marginX_ = 0;
  INT32 marginY_ = 0;
  INT32 spacingX_ = 0;
  INT32 spacingY_ = 0;
  UINT32 childrenAdded_ = 0;
};
