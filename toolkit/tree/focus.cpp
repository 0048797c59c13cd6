#include "toolkit/tree/focus.h"

#include <cstdlib>
#include <new>

#include "toolkit/tree/compositor.h"

NodeRef gFocusedWidgetNode;

namespace {
CPointerRouter* gRouter = nullptr;
}

void NotifyNodeDestroyed(CRenderNode* node) {
  if (gRouter != nullptr) gRouter->Focus()->OnNodeDestroyed(node);
}

CPointerRouter* CPointerRouter::Existing() { return gRouter; }

CPointerRouter* CPointerRouter::Instance() {
  if (gRouter == nullptr) {
    gRouter = new (std::nothrow) CPointerRouter();
    if (gRouter == nullptr) return nullptr;
    CUISystem* ui = CUISystem::Instance();
    gRouter->slot_ = ui->AddPointerListener(gRouter);
    gRouter->focus_.slot_ = ui->AddKeyListener(&gRouter->focus_);
  }
  return gRouter;
}

void CPointerRouter::PushRoot(CRenderNode* root) {
  if (depth_ < kRootStackDepth) stack_[depth_++] = root_.Get();
  root_ = root;
}

void CPointerRouter::PopRoot() {
  if (depth_ > 0) root_ = stack_[--depth_].Get();
}

CRenderNode* CPointerRouter::Hit(INT32 x, INT32 y, UINT32 flags) const {
  if (!root_) return nullptr;
  return root_->HitTest(x, y, (flags & ~0xFFu) | 1);
}

void CPointerRouter::OnMove(INT32 x, INT32 y, UINT32 flags) {
  CRenderNode* hit = Hit(x, y, flags);
  NodeHold holdHit(hit);
  if (hover_ && hover_.Get() != hit) {
    CRenderNode* hover = hover_.Get();
    NodeHold hold(hover);
    hover_ = nullptr;
    hover->PointerLeave(x - hover->GetAbsX(), y - hover->GetAbsY(), flags, hover);
  }
  if (capture_) {
    CRenderNode* capture = capture_.Get();
    NodeHold hold(capture);
    capture->PointerDrag(x - capture->GetAbsX(), y - capture->GetAbsY(), flags, hit);
  } else if (hit != nullptr) {
    hit->PointerOver(x - hit->GetAbsX(), y - hit->GetAbsY(), flags, hit);
    hover_ = hit;
  }
  pressX_ = pressY_ = -1;
}

void CPointerRouter::OnLeftDown(INT32 x, INT32 y, UINT32 flags) {
  CRenderNode* hit = Hit(x, y, flags);
  if (hit == nullptr) return;
  NodeHold hold(hit);
  capture_ = hit;
  pressX_ = x;
  pressY_ = y;
  hit->PointerDown(x - hit->GetAbsX(), y - hit->GetAbsY(), flags, hit);
}

void CPointerRouter::OnLeftUp(INT32 x, INT32 y, UINT32 flags) {
  CRenderNode* c = capture_.Get();
  const INT32 pressX = pressX_;
  const INT32 pressY = pressY_;
  pressX_ = pressY_ = -1;
  if (c == nullptr) return;
  NodeHold holdCapture(c);
  capture_ = nullptr;
  // Outside the root there is no hit; coordinates are then local to the capture node.
  CRenderNode* hit = Hit(x, y, flags);
  NodeHold holdHit(hit);
  CRenderNode* base = hit != nullptr ? hit : c;
  CRenderNode* f = focus_.FocusedNode();
  if (f != nullptr && f != c) {
    NodeHold holdFocus(f);
    f->PointerClickOutside(x - base->GetAbsX(), y - base->GetAbsY(), flags, hit);
  }
  // Handlers above may have removed the capture node from the tree; it gets nothing more then.
  if (c->ReferenceCount() <= 1 && c->GetParent() == nullptr && c != root_.Get()) return;
  c->PointerUp(x - c->GetAbsX(), y - c->GetAbsY(), flags, hit);
  if (pressX >= 0 && std::abs(x - pressX) <= kClickTolerance && std::abs(y - pressY) <= kClickTolerance) {
    f = focus_.FocusedNode();
    if (f != nullptr && f != c) focus_.SetFocus(c);
    if (c->ReferenceCount() <= 1 && c->GetParent() == nullptr && c != root_.Get()) return;
    c->PointerClick(x - c->GetAbsX(), y - c->GetAbsY(), flags, hit);
  }
}

void CPointerRouter::OnRightDown(INT32 x, INT32 y, UINT32 flags) {
  CRenderNode* hit = Hit(x, y, flags);
  if (hit == nullptr) return;
  NodeHold hold(hit);
  capture_ = hit;
  hit->RightDown(x - hit->GetAbsX(), y - hit->GetAbsY(), flags, hit);
  pressX_ = pressY_ = -1;
}

void CPointerRouter::OnRightUp(INT32 x, INT32 y, UINT32 flags) {
  CRenderNode* hit = Hit(x, y, flags);
  pressX_ = pressY_ = -1;
  if (hit == nullptr) return;
  NodeHold hold(hit);
  capture_ = hit;
  hit->RightUp(x - hit->GetAbsX(), y - hit->GetAbsY(), flags, hit);
}

void CPointerRouter::OnDoubleClick(INT32 x, INT32 y, UINT32 flags) {
  CRenderNode* hit = Hit(x, y, flags);
  pressX_ = pressY_ = -1;
  if (hit == nullptr) return;
  NodeHold hold(hit);
  hit->PointerDoubleClick(x - hit->GetAbsX(), y - hit->GetAbsY(), flags, hit);
}

FOCUS_ENTRY* CFocusManager::Find(CRenderNode* node) const {
  if (node == nullptr || node->focusEntries_ == 0) return nullptr;
  if (node->focusEntry_ != nullptr) return node->focusEntry_;
  for (FOCUS_ENTRY* e = newest_; e != nullptr; e = e->older) {
    if (e->node.Get() == node) return e;
  }
  return nullptr;
}

void CFocusManager::Listed(FOCUS_ENTRY* entry, CRenderNode* node) {
  entry->node = node;
  if (node == nullptr) return;
  ++node->focusEntries_;
  node->focusEntry_ = node->focusEntries_ == 1 ? entry : nullptr;
}

void CFocusManager::Free(FOCUS_ENTRY* entry) {
  if (CRenderNode* node = entry->node.Get()) {
    --node->focusEntries_;
    node->focusEntry_ = nullptr;  // one may be left, which the walk finds
  }
  if (entry->newer != nullptr) entry->newer->older = entry->older;
  if (entry->older != nullptr) entry->older->newer = entry->newer;
  if (newest_ == entry) newest_ = entry->older;
  if (oldest_ == entry) oldest_ = entry->newer;
  if (focused_ == entry) focused_ = nullptr;
  --count_;
  delete entry;
}

void CFocusManager::OnNodeDestroyed(CRenderNode* node) {
  if (FOCUS_ENTRY* entry = Find(node)) Free(entry);
}

bool CFocusManager::OnKey(UINT32 action) {
  if (focused_ == nullptr) {
    CDirtyRegionManager* compositor = CDirtyRegionManager::Existing();
    CRenderNode* target = compositor != nullptr ? compositor->DefaultKeyTarget() : nullptr;
    if (target == nullptr) return false;
    NodeHold hold(target);
    return target->DeliverKey(action);
  }
  CRenderNode* focusedNode = focused_->node.Get();
  CRenderNode* target = focusedNode;
  if (focusedNode->IsKeyRedirect() && focused_->newer != nullptr) target = focused_->newer->node.Get();
  NodeRef focusRef(focusedNode);
  {
    NodeHold hold(target);
    if (target->DeliverKey(action)) return true;
  }
  // The focused node may be gone by now; the walk then has nowhere to start.
  for (CRenderNode* n = focusRef ? focusRef->GetParent() : nullptr; n != nullptr;) {
    NodeHold hold(n);
    NodeRef next(n->GetParent());
    if (n->DeliverKey(action)) return true;
    n = next.Get();
  }
  return false;
}

void CFocusManager::AddFocusable(CRenderNode* node, UINT8 value) {
  if (node == nullptr) return;
  if (FOCUS_ENTRY* entry = Find(node)) {
    entry->value = value;
    return;
  }
  auto* entry = new (std::nothrow) FOCUS_ENTRY{value, {}, nullptr, newest_};
  if (entry == nullptr) return;
  Listed(entry, node);
  if (newest_ != nullptr) newest_->newer = entry;
  newest_ = entry;
  if (oldest_ == nullptr) oldest_ = entry;
  ++count_;
}

void CFocusManager::FocusFirst() {
  for (FOCUS_ENTRY* e = oldest_; e != nullptr; e = e->newer) {
    if (e->value != 0) {
      SetFocus(e->node.Get());
      return;
    }
  }
}

void CFocusManager::EnsureFocus() {
  if (focused_ != nullptr && focused_->value != 0) return;
  FocusFirst();
}

void CFocusManager::SetFocus(CRenderNode* node) {
  FOCUS_ENTRY* entry = Find(node);
  if (entry == nullptr || entry->value == 0) return;
  NodeHold hold(node);
  if (focused_ != nullptr) {
    CRenderNode* previous = focused_->node.Get();
    NodeHold holdPrevious(previous);
    previous->NotifyBlur();
  }
  // The blur handler may have changed the list.
  entry = Find(node);
  if (entry == nullptr) return;
  focused_ = entry;
  node->NotifyFocus();
}

void CFocusManager::KillFocus(CRenderNode* node) {
  FOCUS_ENTRY* entry = Find(node);
  if (entry == nullptr || entry != focused_) return;
  NodeHold hold(node);
  focused_ = nullptr;
  node->NotifyBlur();
}

void CFocusManager::ClearFocusables() {
  if (!CUISystem::Instance()->quit && focused_ != nullptr) {
    CRenderNode* node = focused_->node.Get();
    NodeHold hold(node);
    focused_ = nullptr;
    node->NotifyBlur();
  }
  while (newest_ != nullptr) Free(newest_);
  newest_ = oldest_ = focused_ = nullptr;
  count_ = 0;
}

void CFocusManager::InsertFocusablesAfter(CRenderNode* node, CRenderNode* const* nodes, UINT32 count) {
  FOCUS_ENTRY* anchor = Find(node);
  if (count == 0 || anchor == nullptr) return;
  for (UINT32 i = 0; i < count && i < kMaxBatch; ++i) {
    auto* entry = new (std::nothrow) FOCUS_ENTRY{1, {}, anchor->newer, anchor};
    if (entry == nullptr) return;
    Listed(entry, nodes[i]);
    if (anchor->newer != nullptr) {
      anchor->newer->older = entry;
    } else {
      newest_ = entry;
    }
    anchor->newer = entry;
    anchor = entry;
    ++count_;
  }
}

void CFocusManager::RemoveFocusables(CRenderNode* node, CRenderNode* const* nodes, UINT32 count) {
  FOCUS_ENTRY* anchor = Find(node);
  if (count == 0 || anchor == nullptr || Find(nodes[count - 1]) == nullptr) return;
  // The run of entries just newer than the anchor, up to the last given node. A last node
  // that is not on that side names no run; the whole newer side must not go instead.
  CRenderNode* last = nodes[count - 1];
  bool ends = false;
  for (const FOCUS_ENTRY* entry = anchor->newer; entry != nullptr && !ends; entry = entry->newer) {
    ends = entry->node.Get() == last;
  }
  if (!ends) return;
  for (FOCUS_ENTRY* entry = anchor->newer; entry != nullptr;) {
    FOCUS_ENTRY* newer = entry->newer;
    const bool end = entry->node.Get() == last;
    Free(entry);
    if (end) break;
    entry = newer;
  }
}

void CFocusManager::ReorderFocusables(CRenderNode* const* nodes, UINT32 count) {
  count = count < kMaxBatch ? count : kMaxBatch;
  FOCUS_ENTRY* entries[kMaxBatch];
  for (UINT32 i = 0; i < count; ++i) {
    entries[i] = Find(nodes[i]);
    if (entries[i] == nullptr) return;
  }
  if (count < 2) return;
  // Measured by position: walk from the oldest entry and note where members start and end.
  FOCUS_ENTRY* before = nullptr;
  FOCUS_ENTRY* after = nullptr;
  UINT32 seen = 0;
  for (FOCUS_ENTRY* e = oldest_; e != nullptr; e = e->newer) {
    bool member = false;
    for (UINT32 i = 0; i < count && !member; ++i) member = entries[i] == e;
    if (member) {
      ++seen;
      if (seen == count) {
        after = e->newer;
        break;
      }
    } else if (seen == 0) {
      before = e;
    } else {
      return;  // not one run
    }
  }
  if (seen != count) return;
  FOCUS_ENTRY* previous = before;
  for (UINT32 i = 0; i < count; ++i) {
    entries[i]->older = previous;
    if (previous != nullptr) {
      previous->newer = entries[i];
    } else {
      oldest_ = entries[i];
    }
    previous = entries[i];
  }
  previous->newer = after;
  if (after != nullptr) {
    after->older = previous;
  } else {
    newest_ = previous;
  }
}

void CFocusManager::GetFocusNode(UINT32 kind, CRenderNode** out) {
  FOCUS_ENTRY* answer = nullptr;
  switch (kind) {
    case focus_kind::kPrevious:
      for (FOCUS_ENTRY* e = focused_ != nullptr ? focused_->older : nullptr; e != nullptr && answer == nullptr;
           e = e->older) {
        if (e->value != 0) answer = e;
      }
      break;
    case focus_kind::kNext:
      for (FOCUS_ENTRY* e = focused_ != nullptr ? focused_->newer : nullptr; e != nullptr && answer == nullptr;
           e = e->newer) {
        if (e->value != 0) answer = e;
      }
      break;
    case focus_kind::kFirst:
      answer = oldest_;
      break;
    case focus_kind::kLast:
      answer = newest_;
      break;
    case focus_kind::kLastFocusable:
      for (FOCUS_ENTRY* e = newest_; e != nullptr && answer == nullptr; e = e->older) {
        if (e->value != 0) answer = e;
      }
      break;
    case focus_kind::kFirstFocusable:
      for (FOCUS_ENTRY* e = oldest_; e != nullptr && answer == nullptr; e = e->newer) {
        if (e->value != 0) answer = e;
      }
      break;
    case focus_kind::kFocused:
      answer = focused_;
      break;
    default:
      break;
  }
  if (answer != nullptr && out != nullptr) *out = answer->node.Get();
}
