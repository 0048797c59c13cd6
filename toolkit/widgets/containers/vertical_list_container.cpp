#include "toolkit/widgets/containers/vertical_list_container.h"

#include <new>

#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/focus.h"
#include "toolkit/widgets/base/class_tags.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/containers/container_nav.h"

namespace {

INT32 Bottom(const CRenderNode* n) { return n->GetAbsY() + n->GetHeight(); }

void Focus(CRenderNode* node) { CUISystem::Instance()->SetFocus(node); }

}  // namespace

void FollowListWidth(CElement& list, CRenderNode* content, CRenderNode* viewport) {
  CRenderNode* frame = list.FrameNode();
  CRenderNode* node = list.Node();
  if (frame == nullptr || node == nullptr) return;
  const INT32 width = node->GetWidth() - 2 * list.frameInsetX;
  frame->SetWidth(width);
  if (content != nullptr && !content->IsAutoWidth() && !content->IsAutoSize()) content->SetWidth(width);
  if (viewport != nullptr) viewport->SetWidth(width);
}

void FollowListHeight(CElement& list, CRenderNode* content, CRenderNode* viewport) {
  CRenderNode* frame = list.FrameNode();
  CRenderNode* node = list.Node();
  if (frame == nullptr || node == nullptr) return;
  const INT32 height = node->GetHeight() - 2 * list.frameInsetY;
  frame->SetHeight(height);
  if (content != nullptr && !content->IsAutoHeight() && !content->IsAutoSize()) content->SetHeight(height);
  if (viewport != nullptr) viewport->SetHeight(height);
}

CVerticalListContainer::CVerticalListContainer(CRenderNode* parent) : CControl(parent) {
  SetTag(class_tag::kVerticalListContainer);
  content_ = MakeScrollingContent(FrameNode(), viewport_axis::kVertical,
                                  new (std::nothrow) CListLayout(list_axis::kVertical, 0, 0), &viewportNode_);
  if (!content_) return;
  content_->SetAutoSize(false);
  content_->SetAutoHeight(true);
}

CScrollViewport* CVerticalListContainer::Viewport() const {
  return viewportNode_ ? static_cast<CScrollViewport*>(viewportNode_->GetOwner()) : nullptr;
}

CListLayout* CVerticalListContainer::Layout() const {
  return content_ ? static_cast<CListLayout*>(content_->GetLayoutManager()) : nullptr;
}

void CVerticalListContainer::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  if (CListLayout* layout = Layout()) {
    layout->SetStartOffset(ScaleX(listStartOffset));
    layout->SetSpacing(ScaleX(listSpacing));
    content_->ArrangeChildren();
  }
}

void CVerticalListContainer::OnWidthChanged() { FollowListWidth(*this, content_.Get(), viewportNode_.Get()); }

void CVerticalListContainer::OnHeightChanged() { FollowListHeight(*this, content_.Get(), viewportNode_.Get()); }

INT32 CVerticalListContainer::RowOffsetY() const { return ScaleY(listSpacing); }
INT32 CVerticalListContainer::RowOffsetX() const { return ScaleX(listSpacing); }

CRenderNode* CVerticalListContainer::CurrentRow() const {
  CRenderNode* row = Node() != nullptr ? Node()->GetLinkedNode() : nullptr;
  return row != nullptr && row->GetParent() == content_.Get() ? row : nullptr;
}

void CVerticalListContainer::ScrollTo(CRenderNode* row, UINT32 mode, INT32 offset) {
  ScrollToItemAnimated(content_.Get(), row, FrameNode(), offset, scroll_axis::kY, mode);
}

bool CVerticalListContainer::MoveUp() {
  CRenderNode* row = CurrentRow();
  if (row == nullptr) return true;
  CRenderNode* found = content_->FindPrevFocusable(row->GetPrevSibling());
  if (found == nullptr) return Home();
  if (IsInside(content_.Get(), found) && found->GetAbsY() < FrameNode()->GetAbsY()) {
    ScrollTo(found, scroll_mode::kToStart, RowOffsetY());
  }
  Focus(found);
  return true;
}

bool CVerticalListContainer::MoveDown() {
  CRenderNode* row = CurrentRow();
  if (row == nullptr) return true;
  CRenderNode* found = content_->FindNextFocusable(row->GetNextSibling());
  if (found == nullptr) return End(true);
  if (IsInside(content_.Get(), found) && Bottom(found) > Bottom(FrameNode())) {
    ScrollTo(found, scroll_mode::kToEnd, RowOffsetY());
  }
  Focus(found);
  return true;
}

bool CVerticalListContainer::Home() {
  CRenderNode* first = FirstVisibleChild(content_.Get());
  if (first == nullptr) return true;
  if (content_->GetHeight() > FrameNode()->GetHeight()) ScrollTo(first, scroll_mode::kToStart, RowOffsetX());
  if (CRenderNode* found = content_->FindNextFocusable(first)) Focus(found);
  return true;
}

bool CVerticalListContainer::End(bool moveFocus) {
  CRenderNode* last = LastVisibleChild(content_.Get());
  if (last == nullptr) return true;
  if (content_->GetHeight() > FrameNode()->GetHeight()) ScrollTo(last, scroll_mode::kToEnd, RowOffsetX());
  CRenderNode* found = content_->FindPrevFocusable(last);
  if (found == nullptr) return true;
  if (moveFocus) {
    Focus(found);
  } else {
    NodeHold hold(found);
    found->NotifyFocus();
    found->NotifyBlur();
  }
  return true;
}

// The first focusable row that lies wholly inside the list after a page was scrolled.
void CVerticalListContainer::FocusFirstRowInView() {
  const INT32 top = Node()->GetAbsY();
  const INT32 bottom = top + Node()->GetHeight();
  for (CRenderNode* c = content_->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    CRenderNode* found = content_->FindNextFocusable(c);
    if (found == nullptr) return;
    if (found->GetAbsY() > top && found->GetAbsY() < bottom) {
      Focus(found);
      return;
    }
    if (found->GetAbsY() >= bottom) return;
  }
}

void CVerticalListContainer::PageUp() {
  CRenderNode* node = Node();
  if (content_->GetHeight() < node->GetHeight()) return;
  INT32 page = node->GetHeight();
  const INT32 top = node->GetAbsY();
  for (CRenderNode* c = content_->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!c->IsVisible() || c->IsNoParentArrange()) continue;
    if (c->GetAbsY() >= top) break;
    if (Bottom(c) > top) {
      // The row across the top edge will end at the list's bottom.
      page -= Bottom(c) - top;
      break;
    }
  }
  const INT32 scrolled = -content_->GetY();
  const INT32 scroll = page < scrolled ? page : scrolled;
  if (scroll <= 0) return;
  content_->SetY(content_->GetY() + scroll);
  FocusFirstRowInView();
}

void CVerticalListContainer::PageDown() {
  CRenderNode* node = Node();
  if (content_->GetHeight() < node->GetHeight()) return;
  INT32 page = node->GetHeight();
  const INT32 top = node->GetAbsY();
  const INT32 bottom = top + node->GetHeight();
  for (CRenderNode* c = content_->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!c->IsVisible() || c->IsNoParentArrange()) continue;
    if (c->GetAbsY() >= bottom) break;
    if (Bottom(c) > bottom) {
      page = c->GetAbsY() - top;
      break;
    }
  }
  const INT32 left = content_->GetHeight() - page + content_->GetY();
  if (left < 1) return;
  // The last page ends with the content's bottom at the list's bottom.
  if (left <= page) page = content_->GetHeight() + content_->GetY() - node->GetHeight();
  if (page <= 0) return;
  content_->SetY(content_->GetY() - page);
  FocusFirstRowInView();
}

bool CVerticalListContainer::OnKey(UINT32 action) {
  if (!content_ || Node() == nullptr || FrameNode() == nullptr) return false;
  NodeHold hold(Node());
  switch (action) {
    case ActionUp:
      return MoveUp();
    case ActionDown:
      return MoveDown();
    case ActionPageUp:
      PageUp();
      return true;
    case ActionPageDown:
      PageDown();
      return true;
    case ActionHome:
      return Home();
    case ActionEnd:
      return End(true);
    case kActionShowEnd:
      return End(false);
    default:
      return false;
  }
}

// The focused widget below the list comes into view at once. Once the focus has settled, the
// focused-widget node names the outermost container it passed, so the widget is also found
// at the end of the list's own chain of linked nodes.
void CVerticalListContainer::ShowFocusedRow() {
  CRenderNode* focused = gFocusedWidgetNode.Get();
  if (!IsInside(content_.Get(), focused)) {
    focused = Node()->GetLinkedNode();
    for (int steps = 0; focused != nullptr && focused->GetLinkedNode() != nullptr && steps < 1000; ++steps) {
      focused = focused->GetLinkedNode();
    }
  }
  CRenderNode* frame = FrameNode();
  if (focused == nullptr || frame == nullptr || !IsInside(content_.Get(), focused)) return;
  if (Bottom(focused) > Bottom(frame)) {
    ScrollToItem(content_.Get(), focused, frame, RowOffsetY(), 0, scroll_mode::kToEnd);
  } else if (focused->GetAbsY() < frame->GetAbsY()) {
    ScrollToItem(content_.Get(), focused, frame, RowOffsetY(), 0, scroll_mode::kToStart);
  }
}

void CVerticalListContainer::OnEvent(UINT32 code) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  switch (code) {
    case ui_event::kReorder:
      ReorderParentAndPassOn(node);
      node->RequestLayout();
      return;
    case ui_event::kNavigateUp:
      OnKey(ActionUp);
      return;
    case ui_event::kNavigateDown:
      OnKey(ActionDown);
      return;
    case ui_event::kPageUp:
      OnKey(ActionPageUp);
      return;
    case ui_event::kPageDown:
      OnKey(ActionPageDown);
      return;
    case ui_event::kFirstItem:
      OnKey(ActionHome);
      return;
    case ui_event::kLastItem:
      OnKey(ActionEnd);
      return;
    case ui_event::kContainerEvent:
      ShowFocusedRow();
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
