#pragma once
// The vertical list (widget type 2002): the rows of a setup page in a content node that
// scrolls inside a viewport. The list keeps the focused row in view and moves the focus with
// Up, Down, Page Up, Page Down, Home and End, whether the keys reach it or a row passes them
// up as navigation events.

#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/containers/list_layout.h"
#include "toolkit/widgets/containers/scroll_viewport.h"

// Action 25: the list shows its end without moving the focus (after a favourite was added).
inline constexpr UINT32 kActionShowEnd = 25;

class CVerticalListContainer : public CControl {
 public:
  explicit CVerticalListContainer(CRenderNode* parent);

  bool OnKey(UINT32 action) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnEvent(UINT32 code) override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  CRenderNode* GetContentNode() override { return content_.Get(); }

  CScrollViewport* Viewport() const;
  CListLayout* Layout() const;

 private:
  // The focused row, while it is still one of the content's children.
  CRenderNode* CurrentRow() const;
  void ScrollTo(CRenderNode* row, UINT32 mode, INT32 offset);
  bool MoveUp();
  bool MoveDown();
  bool Home();
  bool End(bool moveFocus);
  void PageUp();
  void PageDown();
  void FocusFirstRowInView();
  void ShowFocusedRow();
  INT32 RowOffsetY() const;
  INT32 RowOffsetX() const;

  NodeRef viewportNode_;
  NodeRef content_;
};

// The size handlers that the horizontal list shares: the frame follows the node less twice the
// frame inset, the content the frame in each dimension it does not size itself, the viewport
// the frame.
void FollowListWidth(CElement& list, CRenderNode* content, CRenderNode* viewport);
void FollowListHeight(CElement& list, CRenderNode* content, CRenderNode* viewport);
