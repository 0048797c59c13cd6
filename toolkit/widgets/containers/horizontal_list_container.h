#pragma once
// A row of widgets that scrolls sideways (widget type 2003): tab bars and other horizontal
// selectors. Left and Right move the focus along the row, wrapping at the ends unless told not
// to, and slide the newly focused item into view; a tab bar also activates it at once.

#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/containers/list_layout.h"
#include "toolkit/widgets/containers/scroll_viewport.h"

class CHorizontalListContainer : public CControl {
 public:
  explicit CHorizontalListContainer(CRenderNode* parent);

  bool OnKey(UINT32 action) override;
  void OnEvent(UINT32 code) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  CRenderNode* GetContentNode() override { return content_.Get(); }

  CListLayout* Layout() const;
  bool activateOnMove = false;
  bool noWrap = false;

 private:
  bool Move(bool forward);
  bool InViewAtStart(const CRenderNode* item) const;
  bool InViewAtEnd(const CRenderNode* item) const;
  void ScrollTo(CRenderNode* item, UINT32 mode);

  NodeRef viewportNode_;
  NodeRef content_;
};
