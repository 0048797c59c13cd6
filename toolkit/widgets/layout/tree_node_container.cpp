#include "toolkit/widgets/layout/tree_node_container.h"

#include <new>

#include "toolkit/runtime/image_cache.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/focus.h"
#include "toolkit/widgets/base/class_tags.h"
#include "toolkit/widgets/base/value_text.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/containers/container_nav.h"

namespace {

constexpr Attr kExpandable = static_cast<Attr>(348);
constexpr Attr kExpandedArrow = static_cast<Attr>(599);
constexpr Attr kCollapsedArrow = static_cast<Attr>(600);
constexpr Attr kIcon = static_cast<Attr>(602);
constexpr Attr kHotIcon = static_cast<Attr>(603);
constexpr UINT32 kFocusedBand = 0x55FFFFFF;
constexpr UINT32 kHoverBand = 0x33FFFFFF;
constexpr INT32 kArrowStrip = 20;  // a click at or left of it toggles the row
constexpr INT32 kIconStrip = 23;   // a click in the rightmost strip of the title activates
constexpr INT32 kPictureMiddle = 11;

}  // namespace

void CTreeNodeContainer::HeightWatcher::Update() {
  if (row_ != nullptr) row_->OnHeightChanged();
}

CTreeNodeContainer::CTreeNodeContainer(CRenderNode* parent) : CControl(parent) {
  SetTag(class_tag::kTreeNodeContainer);
  CRenderNode* frame = FrameNode();
  if (frame == nullptr) return;
  frame->SetClipChildren(true);
  auto* list = new (std::nothrow) CRenderNode(frame);
  if (list == nullptr) return;
  childList_ = list;
  title_ = new (std::nothrow) CTextLabel(list);
  if (title_ != nullptr) {
    titleNode_ = title_->GetNode();
    title_->fontSize = ScaleY(20);
    title_->verticalMode = 1;
    if (CRenderNode* titleNode = titleNode_.Get()) {
      titleNode->SetForegroundColor(0xFFFFFFFF);
      titleNode->SetAutoWidth(true);
      // The title fills the row's band even when no font size is given.
      titleNode->SetHeight(kRowHeight);
    }
    title_->Release();
  }
  // Installed after the title, which is therefore not an item.
  layout_ = new (std::nothrow) CTreeLayout();
  if (layout_ != nullptr) {
    list->SetLayoutManager(layout_);
    layout_->Release();
  }
}

CTreeNodeContainer::~CTreeNodeContainer() {
  if (watcher_ != nullptr) {
    // The column may report once more before the list is flushed; it then finds no row.
    watcher_->Detach();
    watcher_->Release();
    watcher_ = nullptr;
  }
  FreeMember(&valueText_);
}

void CTreeNodeContainer::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  CRenderNode* titleNode = titleNode_.Get();
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    switch (a->Id) {
      case Attr::TextAlignH:
        if (titleNode != nullptr) titleNode->SetHorizontalAlign(static_cast<INT32>(a->ByLength()));
        break;
      case Attr::TextAlignV:
        if (titleNode != nullptr) titleNode->SetVerticalAlign(a->I32());
        break;
      case Attr::AutoSize:
        if (titleNode != nullptr) titleNode->SetAutoSize(a->Flag());
        break;
      case Attr::TextX:
        if (titleNode != nullptr) titleNode->SetX(a->I32());
        break;
      case kExpandable:
        expandable = a->Flag();
        break;
      case kExpandedArrow:
        expandedArrow = a->U16();
        break;
      case kCollapsedArrow:
        collapsedArrow = a->U16();
        break;
      case kIcon:
        icon = a->U16();
        break;
      case kHotIcon:
        hotIcon = a->U16();
        break;
      default:
        break;
    }
  }
  CTextLabel* title = Title();
  if (title != nullptr && fontGuid.present) title->fontGuid = &fontGuid.guid;
  if (title != nullptr && fontSize != 0) {
    // The page code scaled the size already.
    title->fontSize = fontSize;
    titleNode->RequestLayout();
    titleNode->SetHeight(kRowHeight);
  }
  CRenderNode* node = Node();
  CRenderNode* list = childList_.Get();
  if (layout_ == nullptr || node == nullptr || list == nullptr) return;
  layout_->SetMarginX(ScaleX(layoutMarginX));
  layout_->SetMarginY(ScaleY(layoutMarginY));
  layout_->SetSpacingX(ScaleX(layoutSpacingX));
  layout_->SetSpacingY(ScaleY(layoutSpacingY));
  layout_->Arrange(list);
  if (!node->IsAutoHeight()) {
    if (CRenderNode* frame = FrameNode()) frame->SetHeight(node->GetHeight());
    list->SetHeight(node->GetHeight());
    return;
  }
  list->SetAutoHeight(true);
  if (watcher_ == nullptr) {
    watcher_ = new (std::nothrow) HeightWatcher(this);
    if (watcher_ != nullptr) list->AddListener(watcher_, node_event::kYChanged | node_event::kLayoutRequested);
  }
  OnHeightChanged();
}

void CTreeNodeContainer::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  if (buffer == nullptr) return;
  FreeMember(&valueText_);
  FormatValueText(value, &valueText_, valueType, static_cast<UINT8>(DisplayFlag::Signed));
  if (valueText_ != nullptr) {
    if (CTextLabel* title = Title()) title->SetText(valueText_);
  }
}

void CTreeNodeContainer::SetState(WIDGET_STATE newState) {
  CControl::SetState(newState);
  CRenderNode* node = Node();
  if (node == nullptr) return;
  const bool topActive = newState == WIDGET_STATE::Active && FindParentTreeNode() == nullptr;
  // A nested active row waits, hidden, for its parent row to expand.
  excluded_ = newState != WIDGET_STATE::Active;
  node->SetVisible(topActive);
  node->SetHitTestable(topActive);
  node->SetNoParentArrange(!topActive);
  expanded_ = false;
}

void CTreeNodeContainer::OnWidthChanged() {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node == nullptr || frame == nullptr) return;
  // Indented against the parent's width.
  const CRenderNode* parent = node->GetParent();
  frame->SetWidth((parent != nullptr ? parent->GetWidth() : node->GetWidth()) - CTreeLayout::kIndent);
  if (CRenderNode* list = childList_.Get()) list->SetWidth(frame->GetWidth());
}

void CTreeNodeContainer::OnHeightChanged() {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  CRenderNode* list = childList_.Get();
  if (node == nullptr || frame == nullptr || list == nullptr) return;
  if (!list->IsAutoHeight()) {
    frame->SetHeight(node->GetHeight() - 2 * frameInsetY);
    list->SetHeight(frame->GetHeight());
    return;
  }
  if (layout_ == nullptr) return;
  const INT32 height = layout_->ContentHeight();
  if (height == lastContentHeight_) return;
  lastContentHeight_ = height;
  frame->SetHeight(height < 0 ? 0 : height);
  list->SetHeight(height < 0 ? 0 : height);
}

bool CTreeNodeContainer::HasChildren() const { return layout_ != nullptr && layout_->ChildCount() > 0; }

void CTreeNodeContainer::SetChildrenShown(bool shown) {
  CRenderNode* list = childList_.Get();
  if (list == nullptr || list->GetFirstChild() == nullptr) return;
  for (CRenderNode* child = list->GetFirstChild()->GetNextSibling(); child != nullptr;) {
    CRenderNode* next = child->GetNextSibling();
    CComponent* owner = child->GetOwner();
    const bool excludedRow = owner != nullptr && owner->IsTag(class_tag::kTreeNodeContainer) &&
                             static_cast<CTreeNodeContainer*>(owner)->excluded_;
    if (!excludedRow) {
      child->SetHitTestable(shown);
      child->SetNoParentArrange(!shown);
      child->SetVisible(shown);
    }
    child = next;
  }
}

void CTreeNodeContainer::Expand() {
  SetChildrenShown(true);
  expanded_ = true;
  if (CRenderNode* list = childList_.Get(); list != nullptr && layout_ != nullptr) layout_->Arrange(list);
}

void CTreeNodeContainer::Collapse() {
  SetChildrenShown(false);
  expanded_ = false;
  if (CRenderNode* list = childList_.Get(); list != nullptr && layout_ != nullptr) layout_->Arrange(list);
}

void CTreeNodeContainer::RaiseActivate() {
  CRenderNode* node = Node();
  if (!IsItemData(itemData) || node == nullptr || !node->IsSelectable()) return;
  UINT32 activation = 0;
  (void)Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), &activation);
}

void CTreeNodeContainer::DrawPicture(gfx::Canvas& canvas, UINT16 index, float x, bool right) {
  CImageCache* cache = CImageCache::Instance();
  const gfx::Bitmap* image = cache->GetByResource(pictures[LookIndex(Look::Normal)].file, index);
  // A picture that is not there draws nothing.
  if (image == nullptr || image == cache->Placeholder()) return;
  const float left = right ? x - static_cast<float>(image->Width()) : x;
  const INT32 top = kPictureMiddle - image->Height() / 2;
  canvas.DrawBitmap(*image, left, static_cast<float>(top));
}

void CTreeNodeContainer::Paint(COffscreenSurface& surface) {
  CElement::Paint(surface);
  CRenderNode* frame = FrameNode();
  if (!surface.canvas || frame == nullptr) return;
  gfx::Canvas& canvas = *surface.canvas;
  const float width = static_cast<float>(frame->GetWidth());
  if (focused || hover == 1) {
    gfx::Paint band;
    band.color = focused ? kFocusedBand : kHoverBand;
    band.antiAlias = false;
    canvas.DrawRect({0, 0, width, static_cast<float>(kRowHeight)}, band);
  }
  if (hover == 1 && icon != 0 && hotIcon != 0) DrawPicture(canvas, iconHot_ ? hotIcon : icon, width - 5, true);
  if (expandable) {
    const UINT16 arrow = expanded_ ? expandedArrow : collapsedArrow;
    if (arrow != 0) DrawPicture(canvas, arrow, 0, false);
  }
}

void CTreeNodeContainer::OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  const CRenderNode* frame = FrameNode();
  if (frame == nullptr) return;
  if (x <= kArrowStrip) {
    if (!expandable) return;
    if (expanded_) {
      Collapse();
    } else {
      Expand();
    }
    return;
  }
  const INT32 width = frame->GetWidth();
  if (x > width - kIconStrip && x <= width && y >= 1 && y <= kRowHeight && eventHandler != nullptr) RaiseActivate();
}

void CTreeNodeContainer::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  const CRenderNode* frame = FrameNode();
  CRenderNode* node = Node();
  if (frame == nullptr || node == nullptr) return;
  const INT32 width = frame->GetWidth();
  const bool overIcon = x > width - 15 && x <= width - 5 && y >= 7 && y <= 21;
  if (overIcon == iconHot_ && hover != 0) return;
  iconHot_ = overIcon;
  NodeHold hold(node);
  CControl::OnPointerOver(x, y, flags, hit);
  node->RequestLayout();
}

void CTreeNodeContainer::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  iconHot_ = false;
  CControl::OnPointerLeave(x, y, flags, hit);
  node->RequestLayout();
}

void CTreeNodeContainer::OnFocus() {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  CControl::OnFocus();
  if (CControl* list = FindEnclosingList()) {
    CRenderNode* viewport = list->FrameNode();
    CRenderNode* content = list->GetContentNode();
    if (viewport != nullptr && content != nullptr) {
      if (viewport->GetHeight() + viewport->GetAbsY() < node->GetAbsY() + kRowHeight) {
        ScrollListToItem(content, node, viewport, scroll_mode::kToEnd);
      } else if (node->GetAbsY() < viewport->GetAbsY()) {
        ScrollListToItem(content, node, viewport, scroll_mode::kToStart);
      }
    }
  }
  node->RequestLayout();
}

void CTreeNodeContainer::OnBlur() {
  CControl::OnBlur();
  if (CRenderNode* node = Node()) node->RequestLayout();
}

void CTreeNodeContainer::ScrollListToItem(CRenderNode* content, CRenderNode* item, CRenderNode* viewport, UINT32 mode) {
  if (content == nullptr || item == nullptr || viewport == nullptr) return;
  if (mode != scroll_mode::kToStart && mode != scroll_mode::kToEnd) return;
  slideFromX = slideToX = content->GetX();
  slideFromY = content->GetY();
  INT32 delta = content->GetY() - item->GetAbsY();
  if (mode == scroll_mode::kToEnd) delta = delta - kRowHeight + viewport->GetHeight();
  slideToY = viewport->GetAbsY() + delta;
  content->SetY(slideToY);
}

CControl* CTreeNodeContainer::FindEnclosingList() const {
  const CRenderNode* node = Node();
  for (CRenderNode* n = node != nullptr ? node->GetParent() : nullptr; n != nullptr; n = n->GetParent()) {
    CComponent* owner = n->GetOwner();
    if (owner != nullptr && owner->IsTag(class_tag::kVerticalListContainer)) return static_cast<CControl*>(owner);
  }
  return nullptr;
}

CTreeNodeContainer* CTreeNodeContainer::FindParentTreeNode() const {
  const CRenderNode* node = Node();
  for (CRenderNode* n = node != nullptr ? node->GetParent() : nullptr; n != nullptr; n = n->GetParent()) {
    CComponent* owner = n->GetOwner();
    if (owner != nullptr && owner->IsTag(class_tag::kTreeNodeContainer)) return static_cast<CTreeNodeContainer*>(owner);
  }
  return nullptr;
}

CTreeNodeContainer* CTreeNodeContainer::UsableRow(CRenderNode* node) {
  if (node == nullptr || node->GetHeight() == 0) return nullptr;
  CComponent* owner = node->GetOwner();
  if (owner == nullptr || !owner->IsTag(class_tag::kTreeNodeContainer)) return nullptr;
  auto* row = static_cast<CTreeNodeContainer*>(owner);
  return row->excluded_ ? nullptr : row;
}

// Backwards in the order shown: the previous sibling row, or the last shown descendant of it
// when it is open, else the row above. A loop rather than recursion: the tree's depth comes
// from the forms.
CRenderNode* CTreeNodeContainer::FindPrevTreeNode(bool fromSelf) const {
  CRenderNode* node = Node();
  if (node == nullptr) return nullptr;
  const CTreeNodeContainer* parentRow = FindParentTreeNode();
  CRenderNode* container = parentRow != nullptr ? parentRow->Node() : nullptr;
  CRenderNode* n = fromSelf ? node : node->GetPrevSibling();
  for (;;) {
    CRenderNode* descendInto = nullptr;
    for (; n != nullptr; n = n->GetPrevSibling()) {
      CTreeNodeContainer* row = UsableRow(n);
      if (row == nullptr) continue;
      if (row->expanded_ && row->expandable && row->HasChildren() && row->childList_) {
        descendInto = n;
        break;
      }
      return n;
    }
    if (descendInto == nullptr) return container;
    container = descendInto;
    n = static_cast<CTreeNodeContainer*>(descendInto->GetOwner())->childList_->GetLastChild();
  }
}

CRenderNode* CTreeNodeContainer::FindNextTreeNode(bool fromSelf) const {
  const CTreeNodeContainer* row = this;
  bool intoChildren = !fromSelf;
  while (row != nullptr) {
    CRenderNode* rowNode = row->Node();
    if (rowNode == nullptr) return nullptr;
    if (intoChildren && !row->excluded_ && row->expanded_ && row->expandable && row->HasChildren() && row->childList_ &&
        row->childList_->GetFirstChild() != nullptr) {
      for (CRenderNode* n = row->childList_->GetFirstChild()->GetNextSibling(); n != nullptr; n = n->GetNextSibling()) {
        if (UsableRow(n) != nullptr) return n;
      }
    }
    for (CRenderNode* n = rowNode->GetNextSibling(); n != nullptr; n = n->GetNextSibling()) {
      if (UsableRow(n) != nullptr) return n;
    }
    row = row->FindParentTreeNode();
    intoChildren = false;
  }
  return nullptr;
}

void CTreeNodeContainer::PageUp(CControl* list) {
  CRenderNode* content = list->GetContentNode();
  CRenderNode* viewport = list->FrameNode();
  if (content == nullptr || viewport == nullptr) return;
  INT32 distance = -content->GetY();
  if (distance > viewport->GetHeight()) distance = viewport->GetHeight();
  if (distance == 0) return;
  NodeRef listNode(list->Node());
  const INT32 start = content->GetY();
  NodeRef current(Node());
  // Each step focuses the row above, whose focus scrolls the list; the walk ends at the top.
  while (listNode && current && content->GetY() < start + distance) {
    auto* row = static_cast<CTreeNodeContainer*>(current->GetOwner());
    CRenderNode* previous = row != nullptr ? row->FindPrevTreeNode(false) : nullptr;
    if (previous == nullptr) return;
    CUISystem::Instance()->SetFocus(previous);
    CDeferredUpdateList::Instance()->Flush();
    current = previous;
  }
}

void CTreeNodeContainer::PageDown(CControl* list) {
  CRenderNode* content = list->GetContentNode();
  CRenderNode* viewport = list->FrameNode();
  if (content == nullptr || viewport == nullptr) return;
  INT32 distance = content->GetHeight() + content->GetY() - viewport->GetHeight();
  if (distance < 1) return;
  if (distance > viewport->GetHeight()) distance = viewport->GetHeight();
  NodeRef listNode(list->Node());
  const INT32 start = content->GetY();
  NodeRef current(Node());
  while (listNode && current && content->GetY() > start - distance) {
    auto* row = static_cast<CTreeNodeContainer*>(current->GetOwner());
    CRenderNode* next = row != nullptr ? row->FindNextTreeNode(false) : nullptr;
    if (next == nullptr) return;
    CUISystem::Instance()->SetFocus(next);
    CDeferredUpdateList::Instance()->Flush();
    current = next;
  }
}

bool CTreeNodeContainer::OnKey(UINT32 action) {
  CRenderNode* node = Node();
  if (node == nullptr) return false;
  NodeHold hold(node);
  switch (action) {
    case ActionLeft:
      if (!expandable) return CControl::OnKey(action);
      Collapse();
      return true;
    case ActionRight:
      if (!expandable) return CControl::OnKey(action);
      Expand();
      return true;
    case ActionUp:
      if (CRenderNode* previous = FindPrevTreeNode(false)) CUISystem::Instance()->SetFocus(previous);
      return true;
    case ActionDown:
      if (CRenderNode* next = FindNextTreeNode(false)) CUISystem::Instance()->SetFocus(next);
      return true;
    case ActionPageUp:
      if (CControl* list = FindEnclosingList()) PageUp(list);
      return true;
    case ActionPageDown:
      if (CControl* list = FindEnclosingList()) PageDown(list);
      return true;
    case ActionNextField:
      node->BubbleEvent(ui_event::kNextField);
      return true;
    case ActionSelect:
      if (eventHandler != nullptr) RaiseActivate();
      return true;
    default:
      return false;
  }
}

void CTreeNodeContainer::OnEvent(UINT32 code) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  switch (code) {
    case ui_event::kReorder:
      ReorderParentAndPassOn(node);
      return;
    case ui_event::kNavigateUp:
      OnKey(ActionUp);
      return;
    case ui_event::kNavigateDown:
      OnKey(ActionDown);
      return;
    case ui_event::kContainerEvent:
    case ui_event::kNextField:
      node->BubbleEvent(code);
      return;
    case ui_event::kCollapseAll:
    case ui_event::kExpandAll: {
      if (CControl* list = FindEnclosingList()) {
        CRenderNode* content = list->GetContentNode();
        CRenderNode* firstShown = content != nullptr ? content->GetFirstChild() : nullptr;
        while (firstShown != nullptr && !firstShown->IsVisible()) firstShown = firstShown->GetNextSibling();
        if (firstShown == node) node->NotifyFocus();
      }
      if (code == ui_event::kCollapseAll) {
        Collapse();
      } else {
        Expand();
      }
      node->RequestLayout();
      return;
    }
    case ui_event::kChildFocused: {
      CRenderNode* focusedNode = gFocusedWidgetNode.Get();
      if (layout_ != nullptr) {
        const INT32 index = layout_->IndexOf(focusedNode);
        if (index >= 0) layout_->currentItem = index;
      }
      node->SetLinkedNode(focusedNode);
      gFocusedWidgetNode = node;
      node->BubbleEvent(code);
      return;
    }
    default:
      return;
  }
}
