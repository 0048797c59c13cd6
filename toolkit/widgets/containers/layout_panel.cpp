#include "toolkit/widgets/containers/layout_panel.h"

#include <new>

#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/containers/container_nav.h"
#include "toolkit/widgets/containers/size_watcher.h"

namespace {

// The focus left the panel: the handler's value is this number.
UINT32 kFocusLeftPanel = 3;
// A panel keeps this event to itself.
constexpr UINT32 kSwallowedEvent = 0x9001;

}  // namespace

CLayoutPanel::CLayoutPanel(CRenderNode* parent) : CControl(parent) {
  CRenderNode* frame = FrameNode();
  if (frame == nullptr) return;
  frame->SetClipChildren(false);
  // Made first, so that it is drawn behind the children.
  bar_ = new (std::nothrow) CRenderNode(frame);
  content_ = MakeContentNode(frame, new (std::nothrow) CPinnedLayout());
}

CPinnedLayout* CLayoutPanel::Layout() const {
  return content_ ? static_cast<CPinnedLayout*>(content_->GetLayoutManager()) : nullptr;
}

void CLayoutPanel::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  if (const LAYOUT_ATTRIBUTE* mode = FindAttribute(first, Attr::PanelMode)) panelMode_ = mode->I32();
  CPinnedLayout* layout = Layout();
  CRenderNode* node = Node();
  if (layout == nullptr || node == nullptr) return;
  layout->SetMarginX(ScaleX(layoutMarginX));
  layout->SetMarginY(ScaleY(layoutMarginY));
  layout->SetSpacingX(ScaleX(layoutSpacingX));
  layout->SetSpacingY(ScaleY(layoutSpacingY));
  layout->SetMode(panelMode_);
  content_->ArrangeChildren();
  if (node->IsAutoHeight()) {
    content_->SetAutoHeight(true);
    if (!watchingContent_) {
      watchingContent_ = CComponentSizeWatcher::Attach(content_.Get(), this, CComponentSizeWatcher::Kind::kHeight,
                                                       node_event::kArranged);
    }
    OnHeightChanged();
  } else {
    FrameNode()->SetHeight(node->GetHeight());
    content_->SetHeight(node->GetHeight());
  }
}

void CLayoutPanel::SetState(WIDGET_STATE newState) {
  CControl::SetState(newState);
  if (Node() != nullptr) Node()->SetVisible(newState != WIDGET_STATE::Hidden);
}

void CLayoutPanel::OnWidthChanged() {
  CRenderNode* frame = FrameNode();
  if (frame == nullptr || Node() == nullptr) return;
  frame->SetWidth(Node()->GetWidth() - 2 * frameInsetX);
  if (content_) content_->SetWidth(frame->GetWidth());
  if (bar_) bar_->SetWidth(frame->GetWidth());
}

void CLayoutPanel::OnHeightChanged() {
  CRenderNode* frame = FrameNode();
  if (frame == nullptr || Node() == nullptr || !content_) return;
  if (content_->IsAutoHeight()) {
    const CPinnedLayout* layout = Layout();
    const INT32 height = layout != nullptr ? layout->ContentHeight() : -1;
    if (height != lastContentHeight_) {
      lastContentHeight_ = height;
      frame->SetHeight(height == -1 ? 0 : height);
      content_->SetHeight(height == -1 ? 0 : height);
    }
  } else {
    frame->SetHeight(Node()->GetHeight() - 2 * frameInsetY);
    content_->SetHeight(frame->GetHeight());
  }
  // The bar spans the panel with 3 pixels free at top and bottom.
  if (bar_) bar_->SetHeight(frame->GetHeight() > 5 ? frame->GetHeight() - 6 : 0);
}

void CLayoutPanel::OnYChanged() {
  if (bar_ && FrameNode() != nullptr) bar_->SetY(FrameNode()->GetY() + 3);
}

bool CLayoutPanel::HasFocusedPicture() const {
  return lookImage[LookIndex(Look::Focused)].present || pictures[LookIndex(Look::Focused)].index != 0;
}

void CLayoutPanel::ShowFocusedLook() {
  const OPTIONAL_GUID& byGuid = lookImage[LookIndex(Look::Focused)];
  const PICTURE_SLOT& slot = pictures[LookIndex(Look::Focused)];
  if (byGuid.present) {
    Node()->SetShowImage(true);
    Node()->SetImageFromResource(byGuid.guid, 0);
  } else if (slot.index != 0) {
    Node()->SetShowImage(true);
    Node()->SetImageFromResource(slot.file, slot.index);
  } else if (colors[LookIndex(Look::Focused)].background != 0 && bar_) {
    bar_->SetBackgroundColor(colors[LookIndex(Look::Focused)].background);
  }
}

void CLayoutPanel::Cycle(bool forward) {
  if (CRenderNode* found = FindSiblingFocusable(content_.Get(), Node()->GetLinkedNode(), forward, true)) {
    CUISystem::Instance()->SetFocus(found);
  }
}

void CLayoutPanel::OnEvent(UINT32 code) {
  CRenderNode* node = Node();
  if (node == nullptr || !content_) return;
  NodeHold hold(node);
  const UINT32 focusedBg = colors[LookIndex(Look::Focused)].background;
  const UINT32 hoverBg = colors[LookIndex(Look::Hover)].background;
  switch (code) {
    case ui_event::kReorderChildren:
      ReorderParentAndPassOn(node);
      return;
    case kSwallowedEvent:
      return;
    case ui_event::kNavigateLeft:
    case ui_event::kNavigateRight:
      if (panelMode_ == panel_mode::kPassOn) {
        node->BubbleEvent(code);
      } else {
        Cycle(code == ui_event::kNavigateRight);
      }
      return;
    case ui_event::kNextField:
      if (panelMode_ != panel_mode::kTabCycles) {
        node->BubbleEvent(code);
      } else {
        Cycle(true);
      }
      return;
    case ui_event::kChildFocused:
      LinkFocusedChild(*this, false);
      if (!Report(WIDGET_EVENT::Of(WidgetEventCode::PanelFocus), nullptr)) return;
      focusInside_ = true;
      ShowFocusedLook();
      return;
    case ui_event::kChildBlurred:
      node->BubbleEvent(code);
      if (!Report(WIDGET_EVENT::Of(WidgetEventCode::PanelFocus), &kFocusLeftPanel)) return;
      focusInside_ = false;
      if (HasFocusedPicture()) node->SetShowImage(false);
      if (bar_) bar_->SetBackgroundColor(0);
      return;
    case ui_event::kPointerOverChild:
      hoverInside_ = true;
      if (HasFocusedPicture()) {
        ShowFocusedLook();
      } else if (bar_) {
        const UINT32 color = focusInside_ ? focusedBg : (hoverBg != 0 ? hoverBg : focusedBg);
        if (color != 0) bar_->SetBackgroundColor(color);
      }
      return;
    case ui_event::kPointerLeftChild:
      hoverInside_ = false;
      if (focusInside_) return;
      if (HasFocusedPicture()) {
        node->SetShowImage(false);
      } else if (bar_) {
        bar_->SetBackgroundColor(0);
      }
      return;
    default:
      node->BubbleEvent(code);
      return;
  }
}
