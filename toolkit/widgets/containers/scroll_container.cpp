#include "toolkit/widgets/containers/scroll_container.h"

#include <new>

#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/focus.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/containers/container_nav.h"
#include "toolkit/widgets/containers/size_watcher.h"

CScrollContainer::CScrollContainer(CRenderNode* parent) : CControl(parent) {
  content_ =
      MakeScrollingContent(FrameNode(), viewport_axis::kBoth, new (std::nothrow) CScrollLayout(), &viewportNode_);
}

CScrollLayout* CScrollContainer::Layout() const {
  return content_ ? static_cast<CScrollLayout*>(content_->GetLayoutManager()) : nullptr;
}

CScrollViewport* CScrollContainer::Viewport() const {
  return viewportNode_ ? static_cast<CScrollViewport*>(viewportNode_->GetOwner()) : nullptr;
}

bool CScrollContainer::IsVertical() const {
  const CScrollLayout* layout = Layout();
  return layout == nullptr || layout->IsVertical();
}

void CScrollContainer::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  CScrollLayout* layout = Layout();
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (layout == nullptr || node == nullptr || frame == nullptr || !viewportNode_) return;
  CRenderNode* parts[] = {frame, viewportNode_.Get(), content_.Get()};
  if (orientation == list_orientation::kVertical) {
    layout->SetAxis(list_axis::kVertical);
    layout->SetStartOffset(ScaleY(listStartOffset));
    layout->SetSpacing(ScaleY(listSpacing));
    for (CRenderNode* n : parts) n->SetHeight(node->GetHeight());
    for (CRenderNode* n : parts) n->SetWidth(node->GetWidth() + extraSize);
    if (!watchingContent_) {
      watchingContent_ = CComponentSizeWatcher::Attach(content_.Get(), this, CComponentSizeWatcher::Kind::kHeight,
                                                       node_event::kArranged);
    }
    OnHeightChanged();
  } else if (orientation == list_orientation::kHorizontal) {
    layout->SetAxis(list_axis::kHorizontal);
    layout->SetStartOffset(ScaleX(listStartOffset));
    layout->SetSpacing(ScaleX(listSpacing));
    for (CRenderNode* n : parts) n->SetHeight(node->GetHeight() + extraSize);
    for (CRenderNode* n : parts) n->SetWidth(node->GetWidth());
    if (!watchingContent_) {
      watchingContent_ = CComponentSizeWatcher::Attach(content_.Get(), this, CComponentSizeWatcher::Kind::kWidth,
                                                       node_event::kArranged);
    }
    OnWidthChanged();
  }
  content_->ArrangeChildren();
}

void CScrollContainer::OnHeightChanged() {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node == nullptr || frame == nullptr || !content_ || !viewportNode_) return;
  frame->SetHeight(node->GetHeight() - 2 * frameInsetY);
  const CScrollLayout* layout = Layout();
  if (layout != nullptr && layout->IsVertical() && layout->VerticalExtent() != lastVerticalExtent_) {
    lastVerticalExtent_ = layout->VerticalExtent();
    INT32 extent = lastVerticalExtent_;
    if (extent == -1) {
      frame->SetHeight(0);
      extent = 0;
    }
    content_->SetHeight(extent);
  }
  viewportNode_->SetHeight(frame->GetHeight());
}

void CScrollContainer::OnWidthChanged() {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node == nullptr || frame == nullptr || !content_ || !viewportNode_) return;
  frame->SetWidth(node->GetWidth() - 2 * frameInsetX);
  const CScrollLayout* layout = Layout();
  if (layout != nullptr && !layout->IsVertical() && layout->HorizontalExtent() != lastHorizontalExtent_) {
    lastHorizontalExtent_ = layout->HorizontalExtent();
    INT32 extent = lastHorizontalExtent_;
    if (extent == -1) {
      frame->SetWidth(0);
      extent = 0;
    }
    content_->SetWidth(extent);
  }
  viewportNode_->SetWidth(frame->GetWidth());
}

void CScrollContainer::ResetScroll() {
  if (!content_) return;
  content_->ArrangeChildren();
  content_->SetX(0);
  content_->SetY(0);
}

// Each item carries its own id, 0 included, so ids are handed out by position and never used
// to tell items apart.
void CScrollContainer::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  if (value == nullptr || valueSize < sizeof(ITEM_ID_LIST) || !content_) return;
  const auto* list = static_cast<const ITEM_ID_LIST*>(value);
  if (list->Kind != kItemIdListKind || list->Ids == nullptr) return;
  UINT32 i = 0;
  for (CRenderNode* c = content_->GetFirstChild(); c != nullptr && i < list->Count; c = c->GetNextSibling()) {
    c->SetId(list->Ids[i++]);
  }
}

void CScrollContainer::OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  CScrollLayout* layout = Layout();
  if (layout == nullptr || Node() == nullptr || content_->GetFirstChild() == nullptr) return;
  NodeHold hold(Node());
  layout->DropActiveChild();
  CChildOrder order;
  order.Build(content_.Get(), IsVertical() ? CChildOrder::By::kY : CChildOrder::By::kX, false);
  if (order.Count() == 0) return;
  order.Relink(content_.Get());
  content_->ArrangeChildren();
  ReorderFocusables(order.Nodes(), order.Count());
  if (eventHandler == nullptr || itemData == reinterpret_cast<void*>(~static_cast<UINTN>(0))) return;
  auto* ids = new (std::nothrow) UINT16[order.Count()];
  if (ids == nullptr) return;
  for (UINT32 i = 0; i < order.Count(); ++i) ids[i] = static_cast<UINT16>(order.Nodes()[i]->GetId());
  ITEM_ORDER report = {order.Count(), ids};
  static_cast<void>(Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), &report));
  delete[] ids;
}

bool CScrollContainer::EndsBeyondFrame(const CRenderNode* item) const {
  const CRenderNode* f = FrameNode();
  return IsVertical() ? item->GetAbsY() + item->GetHeight() > f->GetAbsY() + f->GetHeight()
                      : item->GetAbsX() + item->GetWidth() > f->GetAbsX() + f->GetWidth();
}

bool CScrollContainer::StartsBeforeFrame(const CRenderNode* item) const {
  const CRenderNode* f = FrameNode();
  return IsVertical() ? item->GetAbsY() < f->GetAbsY() : item->GetAbsX() < f->GetAbsX();
}

void CScrollContainer::ScrollTo(CRenderNode* item, UINT32 mode) {
  const bool vertical = IsVertical();
  ScrollToItemAnimated(content_.Get(), item, FrameNode(), vertical ? ScaleY(listSpacing) : ScaleX(listSpacing),
                       vertical ? scroll_axis::kY : scroll_axis::kX, mode);
}

bool CScrollContainer::Move(bool forward) {
  CRenderNode* node = Node();
  CRenderNode* item = FindSiblingFocusable(content_.Get(), node->GetLinkedNode(), forward, false);
  if (item == nullptr) {
    node->BubbleEvent(forward ? ui_event::kNavigateDown : ui_event::kNavigateUp);
    return true;
  }
  if (IsInside(content_.Get(), item)) {
    if (forward && EndsBeyondFrame(item)) ScrollTo(item, scroll_mode::kToEnd);
    if (!forward && StartsBeforeFrame(item)) ScrollTo(item, scroll_mode::kToStart);
  }
  CUISystem::Instance()->SetFocus(item);
  return true;
}

bool CScrollContainer::OnKey(UINT32 action) {
  CRenderNode* node = Node();
  if (node == nullptr || !content_ || FrameNode() == nullptr) return false;
  NodeHold hold(node);
  switch (action) {
    case ActionRight:
    case ActionDown:
      return Move(true);
    case ActionLeft:
    case ActionUp:
      return Move(false);
    case ActionHome: {
      if (FocusNodeOfKind(*this, focus_kind::kFirstFocusable) == nullptr) return false;
      CRenderNode* first = content_->GetFirstChild();
      if (first != nullptr && StartsBeforeFrame(first)) ScrollTo(first, scroll_mode::kToStart);
      return true;
    }
    case ActionEnd: {
      NodeRef last(FocusNodeOfKind(*this, focus_kind::kLastFocusable));
      if (!last) return false;
      if (last && IsInside(content_.Get(), last.Get()) && EndsBeyondFrame(last.Get())) {
        ScrollTo(last.Get(), scroll_mode::kToEnd);
      }
      return true;
    }
    default:
      return false;
  }
}

void CScrollContainer::OnEvent(UINT32 code) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  const bool vertical = IsVertical();
  switch (code) {
    case ui_event::kNavigateLeft:
    case ui_event::kNavigateRight:
      if (vertical) {
        node->BubbleEvent(code);
      } else {
        OnKey(code == ui_event::kNavigateLeft ? ActionLeft : ActionRight);
      }
      return;
    case ui_event::kNavigateUp:
    case ui_event::kNavigateDown:
    case ui_event::kPageUp:
    case ui_event::kPageDown:
    case ui_event::kFirstItem:
    case ui_event::kLastItem:
      if (!vertical) {
        node->BubbleEvent(code);
      } else if (code == ui_event::kNavigateUp || code == ui_event::kNavigateDown) {
        OnKey(code == ui_event::kNavigateUp ? ActionUp : ActionDown);
      } else if (code == ui_event::kFirstItem || code == ui_event::kLastItem) {
        OnKey(code == ui_event::kFirstItem ? ActionHome : ActionEnd);
      }
      // Page Up and Page Down do nothing inside a vertical list.
      return;
    case ui_event::kChildFocused:
      LinkFocusedChild(*this, true);
      return;
    case ui_event::kChildBlurred:
      return;
    default:
      node->BubbleEvent(code);
      return;
  }
}
