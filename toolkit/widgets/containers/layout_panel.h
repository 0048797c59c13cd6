#pragma once
// A panel that places its children with the pinned layout (widget type 2004), moves the focus
// among them by its mode, tells the page code when the focus enters and leaves it, and shows
// its focused or hovered look as a picture or as a highlight bar behind its children.

#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/containers/pinned_layout.h"

// What Left, Right and Tab do in a layout panel; the mode also goes to the pinned layout.
namespace panel_mode {
inline constexpr INT32 kPassOn = 0;     // Left, Right and Tab go to the parent
inline constexpr INT32 kTabCycles = 1;  // Tab cycles through the children too
}  // namespace panel_mode

class CLayoutPanel : public CControl {
 public:
  explicit CLayoutPanel(CRenderNode* parent);

  bool OnKey(UINT32 action) override { return false; }
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnEvent(UINT32 code) override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetState(WIDGET_STATE newState) override;
  CRenderNode* GetContentNode() override { return content_.Get(); }

  CPinnedLayout* Layout() const;
  CRenderNode* HighlightBar() const { return bar_.Get(); }
  bool FocusInside() const { return focusInside_; }
  bool HoverInside() const { return hoverInside_; }

 private:
  bool HasFocusedPicture() const;
  void ShowFocusedLook();
  void Cycle(bool forward);

  NodeRef bar_;
  NodeRef content_;
  bool watchingContent_ = false;  // one size watcher, however often the attributes come
  INT32 panelMode_ = panel_mode::kPassOn;
  INT32 lastContentHeight_ = -1;
  bool hoverInside_ = false;
  bool focusInside_ = false;
};
