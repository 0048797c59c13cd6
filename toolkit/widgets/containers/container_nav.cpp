/*
 * Moves and records focus for the containers, and keeps their inner nodes, layout managers and
 * timers in step with them. Focus arriving from below is linked one container at a time, each
 * becoming the focused widget before its ancestors hear of it. Sibling searches later start from
 * that link. The helpers answer null or 0 when there is nothing to find or make, so callers can
 * test the result directly.
 */
#include "toolkit/widgets/containers/container_nav.h"

#include <new>

#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/focus.h"
#include "toolkit/tree/layout_manager.h"
#include "toolkit/widgets/base/control.h"

namespace {

CRenderNode* Step(CRenderNode* node, bool forward) { return forward ? node->GetNextSibling() : node->GetPrevSibling(); }

CRenderNode* Search(CRenderNode* list, CRenderNode* from, bool forward) {
  return forward ? list->FindNextFocusable(from) : list->FindPrevFocusable(from);
}

}  // namespace

CRenderNode* FindSiblingFocusable(CRenderNode* list, CRenderNode* linked, bool forward, bool wrap, bool* wrapped) {
  if (wrapped != nullptr) *wrapped = false;
  if (list == nullptr) return nullptr;
  // A link left over from a child that has since moved elsewhere counts as no link.
  if (linked != nullptr && linked->GetParent() != list) linked = nullptr;
  CRenderNode* nearEnd = forward ? list->GetFirstChild() : list->GetLastChild();
  // The search runs along the siblings to the end; only a wrap starts it again.
  CRenderNode* found = Search(list, linked != nullptr ? Step(linked, forward) : nearEnd, forward);
  // Without a linked child the first search already began at the near end, so a second would only
  // repeat it.
  if (found != nullptr || !wrap || linked == nullptr) return found;
  // With focusable children A, B, C and C linked, a forward search finds nothing after C, starts
  // again at A and sets *wrapped. If C alone can take the focus, the search returns to C and
  // answers null.
  found = Search(list, nearEnd, forward);
  // Back where it started: the focus stays.
  if (found == nullptr || found == linked || IsInside(linked, found)) return nullptr;
  if (wrapped != nullptr) *wrapped = true;
  return found;
}

void LinkFocusedChild(CControl& container, bool highlight) {
  CRenderNode* node = container.Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  // Read the focused node before replacing it, or the container would link itself. An ancestor
  // that handles the bubbled event in the same way then links this container, which builds the
  // chain upwards.
  node->SetLinkedNode(gFocusedWidgetNode.Get());
  gFocusedWidgetNode = node;
  node->BubbleEvent(ui_event::kChildFocused);
  if (highlight) node->HighlightFirstLinked();
}

bool IsInside(const CRenderNode* ancestor, const CRenderNode* node) {
  return ancestor != nullptr && node != nullptr && ancestor->IsAncestorOf(node);
}

void FollowFrameWidth(CElement& element, CRenderNode* inner) {
  // The qualified call runs CElement's own step; a virtual call could lead back here from an
  // override. The frame's width is read only afterwards.
  element.CElement::OnWidthChanged();
  CRenderNode* frame = element.FrameNode();
  if (inner != nullptr && frame != nullptr) inner->SetWidth(frame->GetWidth());
}

void FollowFrameHeight(CElement& element, CRenderNode* inner) {
  element.CElement::OnHeightChanged();
  CRenderNode* frame = element.FrameNode();
  if (inner != nullptr && frame != nullptr) inner->SetHeight(frame->GetHeight());
}

CRenderNode* FirstVisibleChild(const CRenderNode* node) {
  CRenderNode* c = node != nullptr ? node->GetFirstChild() : nullptr;
  while (c != nullptr && !c->IsVisible()) c = c->GetNextSibling();
  return c;
}

CRenderNode* LastVisibleChild(const CRenderNode* node) {
  CRenderNode* c = node != nullptr ? node->GetLastChild() : nullptr;
  while (c != nullptr && !c->IsVisible()) c = c->GetPrevSibling();
  return c;
}

CRenderNode* MakeContentNode(CRenderNode* parent, CLayoutManager* layout) {
  auto* content = parent != nullptr ? new (std::nothrow) CRenderNode(parent) : nullptr;
  if (layout == nullptr) return content;
  if (content != nullptr) content->SetLayoutManager(layout);
  // The caller's reference is used up even when no node was made, so the caller must not release
  // the manager.
  layout->Release();
  return content;
}

CRenderNode* FocusNodeOfKind(CControl& control, UINT32 kind) {
  CRenderNode* found = nullptr;
  control.GetFocusNode(kind, &found);
  if (found != nullptr) CUISystem::Instance()->SetFocus(found);
  return found;
}

void ReorderParentAndPassOn(CRenderNode* node) {
  CRenderNode* parent = node != nullptr ? node->GetParent() : nullptr;
  if (parent == nullptr) return;
  NodeHold hold(parent);
  if (CLayoutManager* manager = parent->GetLayoutManager()) manager->ReorderChildren(parent);
  for (CRenderNode* n = parent; n != nullptr; n = n->GetParent()) {
    if (n->GetOwner() != nullptr) {
      n->DispatchEvent(ui_event::kReorder);
      return;
    }
  }
}

INT32 ReplaceCallbackTimer(CTimerCallback* object, INT32 id, INT32 periodTicks) {
  CTimerService* timers = CTimerService::Instance();
  if (id != 0) timers->RemoveTimer(id);
  const INT32 added = timers->AddCallbackTimer(object, periodTicks);
  // Failure becomes 0, the value that owners test for "no timer". If timer 5 is removed and the
  // add answers -1, the owner stores 0 and removes nothing later.
  return added == -1 ? 0 : added;
}
