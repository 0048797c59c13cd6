#pragma once
// A scrolling list of widgets, vertical or horizontal (widget type 2007), whose items the
// pointer can drag into a new order; the new order goes to the page code as the items' ids.
// The arrow keys move the focus along the list and slide the focused item into view.

#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/containers/scroll_layout.h"
#include "toolkit/widgets/containers/scroll_viewport.h"

// The container's value: the ids its items carry, in child order. The ids are read when the
// value is set; they usually follow the record in the same buffer.
struct ITEM_ID_LIST {
  UINT32 Kind;  // kItemIdListKind
  UINT8 Count;
  const UINT16* Ids;
};
inline constexpr UINT32 kItemIdListKind = 202;

// What an Activated event carries after a drag: every item's id, in the new order. It lives
// for the handler's call.
struct ITEM_ORDER {
  UINT32 Count;
  const UINT16* Ids;
};

class CScrollContainer : public CControl {
 public:
  explicit CScrollContainer(CRenderNode* parent);

  void OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  bool OnKey(UINT32 action) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnEvent(UINT32 code) override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValue(void* buffer, UINTN size) override;
  CRenderNode* GetContentNode() override { return content_.Get(); }

  // Arranges the items again and scrolls back to the start.
  void ResetScroll();
  CScrollLayout* Layout() const;
  CScrollViewport* Viewport() const;

 private:
  bool IsVertical() const;
  bool Move(bool forward);
  void ScrollTo(CRenderNode* item, UINT32 mode);
  bool EndsBeyondFrame(const CRenderNode* item) const;
  bool StartsBeforeFrame(const CRenderNode* item) const;

  NodeRef viewportNode_;
  NodeRef content_;
  bool watchingContent_ = false;  // one size watcher, however often the attributes come
  INT32 lastVerticalExtent_ = -1;
  INT32 lastHorizontalExtent_ = -1;
};
