#include "toolkit/widgets/containers/horizontal_list_container.h"

#include <new>

#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/focus.h"
#include "toolkit/widgets/base/class_tags.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/containers/container_nav.h"
#include "toolkit/widgets/containers/vertical_list_container.h"

CHorizontalListContainer::CHorizontalListContainer(CRenderNode* parent) : CControl(parent) {
  SetTag(class_tag::kHorizontalListContainer);
  content_ = MakeScrollingContent(FrameNode(), viewport_axis::kBoth,
                                  new (std::nothrow) CListLayout(list_axis::kHorizontal, 0, 0), &viewportNode_);
  if (!content_) return;
  content_->SetAutoSize(true);
  content_->SetAutoWidth(true);
}

CListLayout* CHorizontalListContainer::Layout() const {
  return content_ ? static_cast<CListLayout*>(content_->GetLayoutManager()) : nullptr;
}

void CHorizontalListContainer::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    if (a->Id == Attr::ActivateOnMove) activateOnMove = a->Flag();
    if (a->Id == Attr::NoWrap) noWrap = a->Flag();
  }
  if (CListLayout* layout = Layout()) {
    layout->SetStartOffset(ScaleX(listStartOffset));
    layout->SetSpacing(ScaleX(listSpacing));
    content_->ArrangeChildren();
  }
}

void CHorizontalListContainer::OnWidthChanged() { FollowListWidth(*this, content_.Get(), viewportNode_.Get()); }

void CHorizontalListContainer::OnHeightChanged() { FollowListHeight(*this, content_.Get(), viewportNode_.Get()); }

bool CHorizontalListContainer::InViewAtStart(const CRenderNode* item) const {
  return item->GetAbsX() >= FrameNode()->GetAbsX();
}

bool CHorizontalListContainer::InViewAtEnd(const CRenderNode* item) const {
  return item->GetAbsX() + item->GetWidth() <= FrameNode()->GetAbsX() + FrameNode()->GetWidth();
}

void CHorizontalListContainer::ScrollTo(CRenderNode* item, UINT32 mode) {
  ScrollToItemAnimated(content_.Get(), item, FrameNode(), ScaleX(listSpacing), scroll_axis::kX, mode);
}

bool CHorizontalListContainer::Move(bool forward) {
  CRenderNode* node = Node();
  // Without a current item (none yet, or it has gone) the move starts at the near end.
  bool wrapped = false;
  CRenderNode* item = FindSiblingFocusable(content_.Get(), node->GetLinkedNode(), forward, !noWrap, &wrapped);
  if (item == nullptr) {
    // A row that does not wrap hands Left on at its start; Right at its end goes nowhere.
    if (noWrap && !forward) node->BubbleEvent(ui_event::kNavigateLeft);
    return false;
  }
  if (IsInside(content_.Get(), item)) {
    // Forward, or back round the end, the item comes in at the row's end; else at its start.
    if (forward != wrapped) {
      if (!InViewAtEnd(item)) ScrollTo(item, scroll_mode::kToEnd);
    } else if (!InViewAtStart(item)) {
      ScrollTo(item, scroll_mode::kToStart);
    }
  }
  NodeHold hold(item);
  CUISystem::Instance()->SetFocus(item);
  if (activateOnMove && item->GetOwner() != nullptr) item->GetOwner()->OnKey(ActionSelect);
  return true;
}

bool CHorizontalListContainer::OnKey(UINT32 action) {
  CRenderNode* node = Node();
  if (node == nullptr || !content_ || FrameNode() == nullptr) return false;
  NodeHold hold(node);
  switch (action) {
    case ActionLeft:
    case ActionUp:
      return Move(false);
    case ActionRight:
    case ActionDown:
      return Move(true);
    case ActionHome: {
      if (FocusNodeOfKind(*this, focus_kind::kFirstFocusable) == nullptr) return false;
      CRenderNode* first = content_->GetFirstChild();
      if (first != nullptr && !InViewAtStart(first)) ScrollTo(first, scroll_mode::kToStart);
      return true;
    }
    case ActionEnd: {
      NodeRef last(FocusNodeOfKind(*this, focus_kind::kLastFocusable));
      if (!last) return false;
      if (IsInside(content_.Get(), last.Get()) && !InViewAtEnd(last.Get())) ScrollTo(last.Get(), scroll_mode::kToEnd);
      return true;
    }
    default:
      return false;
  }
}

void CHorizontalListContainer::OnEvent(UINT32 code) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  switch (code) {
    case ui_event::kNavigateLeft:
      OnKey(ActionLeft);
      return;
    case ui_event::kNavigateRight:
      OnKey(ActionRight);
      return;
    case ui_event::kChildFocused:
      LinkFocusedChild(*this, true);
      return;
    default:
      node->BubbleEvent(code);
      return;
  }
}
