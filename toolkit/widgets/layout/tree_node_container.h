#pragma once
// One row of a tree of menus: a title (the bound value as text) with an expand arrow at its
// left and an optional icon at its right that lights up under the pointer, and below the
// title the row's child widgets, indented. Children show while the row is expanded. Inside a
// vertical list the row keeps the focused row in view, and the arrow, page and tab keys move
// through the whole tree in the order it is shown.

#include "toolkit/runtime/deferred_update.h"
#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/layout/tree_layout.h"

class CTreeNodeContainer : public CControl {
 public:
  // Height of the title row: the band, the arrow, the icon and the scroll targets use it.
  static constexpr INT32 kRowHeight = 23;

  explicit CTreeNodeContainer(CRenderNode* parent);

  void Paint(COffscreenSurface& surface) override;
  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnEvent(UINT32 code) override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetState(WIDGET_STATE newState) override;
  CRenderNode* GetContentNode() override { return childList_.Get(); }

  void Expand();
  void Collapse();
  void RaiseActivate();
  // The enclosing vertical list, the row above in the tree, and the rows before and after
  // this one in the order shown (`fromSelf`: the search starts at this row itself).
  CControl* FindEnclosingList() const;
  CTreeNodeContainer* FindParentTreeNode() const;
  CRenderNode* FindPrevTreeNode(bool fromSelf) const;
  CRenderNode* FindNextTreeNode(bool fromSelf) const;
  void ScrollListToItem(CRenderNode* content, CRenderNode* item, CRenderNode* viewport, UINT32 mode);

  bool IsExpanded() const { return expanded_; }
  bool IsExcluded() const { return excluded_; }
  CTextLabel* Title() const { return titleNode_ ? title_ : nullptr; }
  CTreeLayout* Layout() const { return layout_; }

  bool expandable = false;
  UINT16 collapsedArrow = 0;
  UINT16 expandedArrow = 0;
  UINT16 icon = 0;
  UINT16 hotIcon = 0;

 protected:
  ~CTreeNodeContainer() override;

 private:
  // Recomputes the row's height when its children's column changes.
  class HeightWatcher : public CDeferredUpdate {
   public:
    explicit HeightWatcher(CTreeNodeContainer* row) : row_(row) {}
    void Update() override;
    void Detach() { row_ = nullptr; }

   private:
    CTreeNodeContainer* row_;
  };

  bool HasChildren() const;
  static CTreeNodeContainer* UsableRow(CRenderNode* node);
  void PageUp(CControl* list);
  void PageDown(CControl* list);
  void SetChildrenShown(bool shown);
  void DrawPicture(gfx::Canvas& canvas, UINT16 index, float x, bool right);

  NodeRef childList_;
  CTreeLayout* layout_ = nullptr;
  INT32 lastContentHeight_ = -1;
  CHAR16* valueText_ = nullptr;
  CTextLabel* title_ = nullptr;
  NodeRef titleNode_;
  HeightWatcher* watcher_ = nullptr;
  bool expanded_ = false;
  bool excluded_ = false;
  bool iconHot_ = false;
};
