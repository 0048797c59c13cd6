#include "toolkit/widgets/containers/sliding_panel.h"

#include <new>

#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/containers/container_nav.h"

CSlidingPanel::CSlidingPanel(CRenderNode* parent) : CControl(parent) {
  panelSlide_.timing.duration = kSlideMs;
  panelSlide_.target = &slideTarget_;
  if (Node() == nullptr || FrameNode() == nullptr) return;
  Node()->SetHitTestable(true);
  content_ = MakeContentNode(FrameNode(), new (std::nothrow) CListLayout(list_axis::kHorizontal, 0, 0));
  if (content_) content_->SetVisible(false);
}

CSlidingPanel::~CSlidingPanel() { panelSlide_.Stop(); }

CListLayout* CSlidingPanel::Layout() const {
  return content_ ? static_cast<CListLayout*>(content_->GetLayoutManager()) : nullptr;
}

void CSlidingPanel::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  CListLayout* layout = Layout();
  if (layout == nullptr) return;
  if (orientation == list_orientation::kVertical) {
    layout->SetStartOffset(ScaleY(listStartOffset));
    layout->SetSpacing(ScaleY(listSpacing));
    layout->SetAxis(list_axis::kVertical);
  } else if (orientation == list_orientation::kHorizontal) {
    layout->SetStartOffset(ScaleX(listStartOffset));
    layout->SetSpacing(ScaleX(listSpacing));
    layout->SetAxis(list_axis::kHorizontal);
  }
  const OPTIONAL_GUID& byGuid = lookImage[LookIndex(Look::Normal)];
  const PICTURE_SLOT& slot = pictures[LookIndex(Look::Normal)];
  if (byGuid.present) {
    content_->SetShowImage(true);
    content_->SetImageFromResource(byGuid.guid, 0);
  } else if (slot.index != 0) {
    content_->SetShowImage(true);
    content_->SetImageFromResource(slot.file, slot.index);
  }
  content_->ArrangeChildren();
}

void CSlidingPanel::OnWidthChanged() { OnWidthChangedInner(content_.Get()); }

void CSlidingPanel::OnHeightChanged() { OnHeightChangedInner(content_.Get()); }

void CSlidingPanel::OfferChildren(UINT8 focusable) {
  if (!content_) return;
  for (CRenderNode* c = content_->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    CUISystem::Instance()->AddFocusable(c, focusable);
  }
}

void CSlidingPanel::Slide(bool opening) {
  CRenderNode* node = Node();
  opening_ = opening;
  animating_ = true;
  fromX_ = opening ? homeX_ + node->GetWidth() : homeX_;
  toX_ = opening ? homeX_ : homeX_ + node->GetWidth();
  fromY_ = toY_ = homeY_;
  panelSlide_.Start();
  open_ = opening;
  OfferChildren(opening ? 1 : 0);
}

// Opens when the pointer reaches the 20-pixel corner at the top right.
void CSlidingPanel::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  CRenderNode* node = Node();
  if (node == nullptr || animating_ || open_) return;
  const INT32 localX = hit != nullptr ? hit->GetAbsX() + x - node->GetAbsX() : x;
  const INT32 localY = hit != nullptr ? hit->GetAbsY() + y - node->GetAbsY() : y;
  if (localX < node->GetWidth() - kCorner || localY > kCorner) return;
  if (homeNotRecorded_) {
    homeX_ = node->GetX();
    homeY_ = node->GetY();
    homeNotRecorded_ = false;
  }
  Slide(true);
}

// Closes when the pointer leaves to the left of where the open panel stands.
void CSlidingPanel::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  CRenderNode* node = Node();
  if (node == nullptr || !open_ || animating_) return;
  const INT32 pointerX = hit != nullptr ? hit->GetAbsX() + x : x;
  const INT32 baseX = node->GetParent() != nullptr ? node->GetParent()->GetAbsX() : 0;
  if (pointerX >= baseX + homeX_) return;
  Slide(false);
}

void CSlidingPanel::OnSlideStep(double t) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  node->SetX(static_cast<INT32>(fromX_ + (toX_ - fromX_) * t));
  node->SetY(static_cast<INT32>(fromY_ + (toY_ - fromY_) * t));
  node->SetVisible(true);
  if (content_) content_->SetVisible(true);
}

void CSlidingPanel::OnSlideEnd() {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  node->SetX(homeX_);
  node->SetY(homeY_);
  animating_ = false;
  // A closed panel stays hidden until the page code shows it again.
  if (!opening_) {
    node->SetVisible(false);
    if (content_) content_->SetVisible(false);
  }
}

bool CSlidingPanel::OnKey(UINT32 action) {
  CRenderNode* node = Node();
  if (node == nullptr || !content_ || (action != ActionUp && action != ActionDown)) return false;
  CRenderNode* found = FindSiblingFocusable(content_.Get(), node->GetLinkedNode(), action == ActionDown, false);
  if (found == nullptr) return false;
  CUISystem::Instance()->SetFocus(found);
  return true;
}

void CSlidingPanel::OnEvent(UINT32 code) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  switch (code) {
    case ui_event::kNavigateUp:
      OnKey(ActionUp);
      return;
    case ui_event::kNavigateDown:
      OnKey(ActionDown);
      return;
    case ui_event::kChildFocused:
      LinkFocusedChild(*this, false);
      return;
    default:
      node->BubbleEvent(code);
      return;
  }
}
