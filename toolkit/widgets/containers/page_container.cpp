#include "toolkit/widgets/containers/page_container.h"

#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/focus.h"
#include "toolkit/widgets/base/class_tags.h"
#include "toolkit/widgets/containers/horizontal_list_container.h"

namespace {

bool IsRootNode(const CRenderNode* node) { return node != nullptr && node == CRootComponent::Instance()->GetNode(); }

// The nearest ancestor that a widget owns.
CRenderNode* ParentWidgetNode(const CRenderNode* node) {
  for (CRenderNode* n = node->GetParent(); n != nullptr; n = n->GetParent()) {
    if (n->GetOwner() != nullptr) return n;
  }
  return nullptr;
}

}  // namespace

CPageContainer::CPageContainer(CRenderNode* parent) : CControl(parent) {
  SetTag(class_tag::kPageContainer);
  pageSlide_.timing.duration = kPageSlideMs;
  pageSlide_.target = &slideTarget_;
}

// No timer may call a freed page, and no slide may step it. A page that goes while it slides
// must not leave the screen unsettled for ever.
CPageContainer::~CPageContainer() {
  if (timerId_ != 0) CTimerService::Instance()->RemoveTimer(timerId_);
  if (pageSlide_.timing.running) gScreenSettled = 1;
  pageSlide_.Stop();
}

void CPageContainer::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    switch (a->Id) {
      case Attr::NavMode:
        navMode_ = static_cast<NavMode>(a->U8());
        break;
      case Attr::PageTimer:
        // A second period replaces the first.
        timerId_ = ReplaceCallbackTimer(&timer_, timerId_, a->U8());
        break;
      case Attr::Clip:
        if (FrameNode() != nullptr) FrameNode()->SetClipChildren(true);
        if (Node() != nullptr) Node()->SetClipChildren(true);
        break;
      default:
        break;
    }
  }
}

bool CPageContainer::RaiseTick() { return Report(WIDGET_EVENT::Of(WidgetEventCode::Tick), nullptr); }

void CPageContainer::OnTimer(INT32 id) { static_cast<void>(RaiseTick()); }

void CPageContainer::SlideIn() {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  pageSlide_.Stop();
  if (homeX_ == -1) homeX_ = node->GetX();
  if (homeY_ == -1) homeY_ = node->GetY();
  currentX_ = toX_ = homeX_;
  currentY_ = toY_ = homeY_;
  fromX_ = homeX_ + node->GetWidth();
  fromY_ = homeY_;
  if (fadeOut) node->SetVisible(true);
  pageSlide_.Start();
  gScreenSettled = 0;
}

void CPageContainer::OnSlideStep(double t) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  if (fadeOut) {
    node->SetAlpha(static_cast<UINT8>((1.0 - t) * 255));
    return;
  }
  node->SetX(static_cast<INT32>(fromX_ + (toX_ - fromX_) * t));
  node->SetY(static_cast<INT32>(fromY_ + (toY_ - fromY_) * t));
}

// Called at the end of a slide and by the page code to finish one at once; a page that is not
// sliding stays where it is.
void CPageContainer::OnSlideEnd() {
  CRenderNode* node = Node();
  if (!pageSlide_.timing.running || node == nullptr) return;
  pageSlide_.Stop();
  NodeHold hold(node);
  if (fadeOut) {
    node->SetAlpha(255);
    node->SetVisible(false);
    fadeOut = false;
  } else {
    node->SetX(currentX_);
    node->SetY(currentY_);
  }
  reserved_ = false;
  gScreenSettled = 1;
}

bool CPageContainer::OfferToHandler(UINT32 action) {
  if (eventHandler == nullptr) return false;
  UINT8 handled = 0;
  // The handler may rebuild the page; the verdict is the caller's own byte either way.
  static_cast<void>(Report(WIDGET_EVENT::OfAction(static_cast<ACTION_CODE>(action)), &handled));
  return handled != 0;
}

bool CPageContainer::FocusByKind(UINT32 kind, UINT32 fallback) {
  return FocusNodeOfKind(*this, kind) != nullptr || FocusNodeOfKind(*this, fallback) != nullptr;
}

// End lets an enclosing list scroll to its end: the ancestors between the last focusable node
// and this container are offered End. The walk stops below the container, which would
// otherwise offer End to itself again without end.
bool CPageContainer::FocusLastAndScroll() {
  CRenderNode* self = Node();
  NodeHold hold(self);
  NodeRef last(FocusNodeOfKind(*this, focus_kind::kLastFocusable));
  if (!last) return false;
  for (CRenderNode* n = last ? last->GetParent() : nullptr; n != nullptr && n != self; n = n->GetParent()) {
    if (n->GetOwner() != nullptr && n->GetOwner()->OnKey(ActionEnd)) break;
  }
  return true;
}

bool CPageContainer::OnKey(UINT32 action) {
  switch (action) {
    case ActionLeft:
    case ActionUp:
      if (FocusByKind(focus_kind::kPrevious, focus_kind::kLast)) return true;
      break;
    case ActionRight:
    case ActionDown:
    case ActionNextField:
      if (FocusByKind(focus_kind::kNext, focus_kind::kFirst)) return true;
      break;
    case ActionHome:
      CUISystem::Instance()->FocusFirst();
      return true;
    case ActionEnd:
      if (FocusLastAndScroll()) return true;
      break;
    default:
      break;
  }
  return OfferToHandler(action);
}

void CPageContainer::Navigate(UINT32 code) {
  CRenderNode* node = Node();
  const CRenderNode* parentWidget = ParentWidgetNode(node);
  const UINT32 raw = static_cast<UINT32>(navMode_);
  const NavMode mode = raw > 7 ? NavMode::kRow : navMode_;
  const bool back = code == ui_event::kNavigateLeft || code == ui_event::kNavigateUp;
  const bool forth = code == ui_event::kNavigateRight || code == ui_event::kNavigateDown;
  const bool vertical = code == ui_event::kNavigateUp || code == ui_event::kNavigateDown;

  if (mode == NavMode::kPassAll) {
    node->BubbleEvent(code);
    return;
  }
  if (code == ui_event::kDropdownClosed) {
    node->RequestLayout();
    node->BubbleEvent(code);
    return;
  }
  if (mode == NavMode::kRow) {
    if (code == ui_event::kNavigateLeft || code == ui_event::kNavigateRight) {
      const bool forward = code == ui_event::kNavigateRight;
      if (CRenderNode* found = FindSiblingFocusable(node, node->GetLinkedNode(), forward, false)) {
        CUISystem::Instance()->SetFocus(found);
      } else {
        node->BubbleEvent(code);
      }
    } else if (code == ui_event::kNextField) {
      if (CRenderNode* found = FindSiblingFocusable(node, node->GetLinkedNode(), true, true)) {
        CUISystem::Instance()->SetFocus(found);
      }
    } else if (code == ui_event::kChildFocused) {
      LinkFocusedChild(*this, false);
    }
    return;
  }
  if (vertical) {
    const bool leaves = (mode == NavMode::kDownLeaves && code == ui_event::kNavigateDown) ||
                        (mode == NavMode::kUpLeaves && code == ui_event::kNavigateUp) || mode == NavMode::kUpDownLeave;
    const bool ignored = (mode == NavMode::kDownLeaves && code == ui_event::kNavigateUp) ||
                         (mode == NavMode::kUpLeaves && code == ui_event::kNavigateDown) ||
                         mode == NavMode::kHorizontalOnly;
    if (leaves) {
      node->BubbleEvent(code);
      return;
    }
    if (ignored) return;
  }
  if (back || forth) {
    const bool wraps = IsRootNode(parentWidget) || mode == NavMode::kWrap || mode == NavMode::kDownLeaves ||
                       mode == NavMode::kUpLeaves || mode == NavMode::kUpDownLeave;
    if (CRenderNode* found = FindSiblingFocusable(node, node->GetLinkedNode(), forth, wraps)) {
      CUISystem::Instance()->SetFocus(found);
    } else if (!wraps && mode == NavMode::kWrapAtTop) {
      node->BubbleEvent(code);
    }
    return;
  }
  if (code == ui_event::kNextField) {
    node->BubbleEvent(code);
  } else if (code == ui_event::kChildFocused) {
    LinkFocusedChild(*this, true);
  }
}

void CPageContainer::OnEvent(UINT32 code) {
  CRenderNode* node = Node();
  if (node == nullptr || node->GetParent() == nullptr || IsRootNode(node)) return;
  NodeHold hold(node);
  Navigate(code);
}

CPexuSetupPageContainer::CPexuSetupPageContainer(CRenderNode* parent) : CPageContainer(parent) {
  SetTag(class_tag::kSetupPageContainer);
}

void CPexuSetupPageContainer::OnEvent(UINT32 code) {
  CRenderNode* node = Node();
  if (node == nullptr || node->GetParent() == nullptr || IsRootNode(node)) return;
  NodeHold hold(node);
  CComponent* tabBar = nullptr;
  for (CRenderNode* c = node->GetFirstChild(); c != nullptr && tabBar == nullptr; c = c->GetNextSibling()) {
    if (c->GetOwner() != nullptr && c->GetOwner()->IsTag(class_tag::kHorizontalListContainer)) tabBar = c->GetOwner();
  }
  switch (code) {
    case ui_event::kNavigateLeft:
    case ui_event::kNavigateRight:
      if (tabBar != nullptr) tabBar->OnKey(code == ui_event::kNavigateLeft ? ActionLeft : ActionRight);
      return;
    case ui_event::kNextField:
      node->BubbleEvent(code);
      return;
    case ui_event::kChildFocused: {
      LinkFocusedChild(*this, true);
      CRenderNode* child = node->GetLinkedNode();
      if (child == nullptr || child->GetOwner() == nullptr || !child->GetOwner()->IsTag(class_tag::kPageContainer))
        return;
      CRenderNode* deepest = child->GetLinkedNode();
      if (deepest == nullptr) return;
      for (int steps = 0; deepest->GetLinkedNode() != nullptr && steps < 1000; ++steps) {
        deepest = deepest->GetLinkedNode();
      }
      // Only widgets set the focused-widget chain, so its end is owned by a control.
      auto* widget = static_cast<CControl*>(deepest->GetOwner());
      if (widget != nullptr && eventHandler != nullptr) {
        static_cast<void>(Report(WIDGET_EVENT::Of(WidgetEventCode::FocusMovedToItem), widget->GetItemData()));
      }
      return;
    }
    default:
      return;
  }
}
