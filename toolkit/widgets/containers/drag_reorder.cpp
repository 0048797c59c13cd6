/*
 * Sorts children by position and lets a dragged child trade slots with its siblings. Taking a
 * child attaches watchers: coming to the front records its home slot, and moving calls the derived
 * layout's follow methods, which can use the clamping and swapping here. Everything about the drag
 * lives in drag_, so tracking must have set the home before a follow compares against it. On
 * release the child drops into its slot, and the sorted order can then be linked back into the
 * tree.
 */
#include "toolkit/widgets/containers/drag_reorder.h"

#include <new>

#include "toolkit/widgets/containers/draggable.h"

namespace {

bool Before(const CRenderNode* a, const CRenderNode* b, CChildOrder::By by) {
  switch (by) {
    case CChildOrder::By::kX:
      return a->GetX() < b->GetX();
    case CChildOrder::By::kY:
      return a->GetY() < b->GetY();
    case CChildOrder::By::kRows:
      // Rows are told apart by exact y: a child at y 11 sorts after all those at y 10, whatever
      // its x.
      return a->GetY() < b->GetY() || (a->GetY() == b->GetY() && a->GetX() < b->GetX());
  }
  return false;
}

}  // namespace

void CChildOrder::Build(CRenderNode* content, By by, bool visibleOnly) {
  delete[] nodes_;
  nodes_ = nullptr;
  count_ = 0;
  if (content == nullptr) return;
  UINT32 total = 0;
  for (CRenderNode* c = content->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!visibleOnly || c->IsVisible()) ++total;
  }
  if (total == 0) return;
  // The array holds plain pointers without references, so use it before any of the nodes can go
  // away. If it cannot be had, Count() stays 0 and Relink does nothing.
  nodes_ = new (std::nothrow) CRenderNode*[total];
  if (nodes_ == nullptr) return;
  // A stable insertion by place: equal places keep child order.
  for (CRenderNode* c = content->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (visibleOnly && !c->IsVisible()) continue;
    UINT32 at = count_;
    // Places 30, 10, 20 become 30, then 10 30, then 10 20 30. Before must stay false for equal
    // places, or ties would lose their child order.
    while (at > 0 && Before(c, nodes_[at - 1], by)) {
      nodes_[at] = nodes_[at - 1];
      --at;
    }
    nodes_[at] = c;
    ++count_;
  }
}

void CChildOrder::Relink(CRenderNode* content) const {
  if (content == nullptr || count_ == 0) return;
  // Moving each to the end in turn leaves them in this order after any others.
  for (UINT32 i = 0; i < count_; ++i) {
    // For children A, B, C and the order C, A the result is B, C, A. The parent test skips a node
    // that has left since Build.
    if (nodes_[i]->GetParent() == content) content->MoveChildToTop(nodes_[i]);
  }
}

CDragWatcher::CDragWatcher(CDragReorderLayout* layout, CRenderNode* child, Kind kind)
    : layout_(layout), child_(child), kind_(kind) {
  // The counted reference keeps the layout alive for as long as a node still holds this watcher.
  layout_->AddRef();
}

CDragWatcher::~CDragWatcher() { layout_->Release(); }

void CDragWatcher::Update() {
  switch (kind_) {
    case Kind::kFollowX:
      layout_->FollowDragX();
      break;
    case Kind::kFollowY:
      layout_->FollowDragY();
      break;
    case Kind::kTrack:
      if (!adopted_ && child_) {
        layout_->AdoptChild(child_.Get());
        adopted_ = true;
      }
      layout_->TrackActiveChild();
      break;
  }
}

void CDragReorderLayout::TakeChild(CRenderNode* node, CRenderNode* child) {
  child->SetHitTestable(true);
  child->SetNoParentArrange(true);
  // Set this before any watcher can run: AdoptChild and Active compare the child's parent with it.
  drag_.contentNode = node;
  static constexpr struct {
    CDragWatcher::Kind kind;
    UINT64 mask;
  } kWatchers[] = {
      {CDragWatcher::Kind::kFollowX, node_event::kXChanged},
      {CDragWatcher::Kind::kFollowY, node_event::kYChanged},
      {CDragWatcher::Kind::kTrack, node_event::kBroughtToFront},
  };
  for (const auto& w : kWatchers) {
    auto* watcher = new (std::nothrow) CDragWatcher(this, child, w.kind);
    if (watcher == nullptr) continue;  // the child then misses that reaction
    child->AddListener(watcher, w.mask);
    watcher->Release();  // the node keeps the only reference
  }
}

void CDragReorderLayout::AdoptChild(CRenderNode* child) {
  if (drag_.contentNode && child->GetParent() == drag_.contentNode.Get()) SetChildDraggable(child, true);
}

void CDragReorderLayout::ReleaseChild(CRenderNode* child) {
  child->SetHitTestable(false);
  child->SetNoParentArrange(false);
  // This must follow the hit-test reset above, because it turns hit testing back on for a widget
  // that is still resizable or scrollable.
  SetChildDraggable(child, false);
  if (drag_.activeChild.Get() == child) drag_.activeChild = nullptr;
}

CRenderNode* CDragReorderLayout::Active() const {
  CRenderNode* active = drag_.activeChild.Get();
  // The stored child may have moved to another parent since the drag, and its coordinates would
  // then mean nothing here.
  if (active == nullptr || !drag_.contentNode || active->GetParent() != drag_.contentNode.Get()) return nullptr;
  return active;
}

// Arranging moves children too; only the pointer's moves are followed.
CRenderNode* CDragReorderLayout::Dragged() const {
  CRenderNode* active = Active();
  return active != nullptr && IsChildBeingDragged(active) ? active : nullptr;
}

void CDragReorderLayout::TrackActiveChild() {
  CRenderNode* content = drag_.contentNode.Get();
  if (content == nullptr) return;
  CRenderNode* last = content->GetLastChild();
  while (last != nullptr && !last->IsVisible()) last = last->GetPrevSibling();
  if (last == nullptr) return;
  // A new child, or the same child after a swap, gets its home recorded afresh. The same child
  // without a swap keeps the home it has.
  if (last != drag_.activeChild.Get()) {
    drag_.activeChild = last;
    drag_.pending = true;
  } else if (drag_.swapped) {
    drag_.swapped = false;
    drag_.pending = true;
  }
  if (drag_.pending) {
    drag_.homeX = last->GetX();
    drag_.homeY = last->GetY();
    drag_.pending = false;
  }
}

bool CDragReorderLayout::Clamp(Axis axis, INT32 low, INT32 high) {
  CRenderNode* c = Active();
  if (c == nullptr) return false;
  const INT32 now = axis == Axis::kX ? c->GetX() : c->GetY();
  if (now >= low && now <= high) return false;
  // Testing low last lets it win when the bounds cross. A child 120 wide in a room of 100 has
  // bounds such as 0 and -20: at 0 it goes to -20, then back to 0, so nothing is set, yet the
  // answer is still true.
  INT32 value = now > high ? high : now;
  if (value < low) value = low;
  if (value != now) {
    if (axis == Axis::kX) {
      c->SetX(value);
    } else {
      c->SetY(value);
    }
  }
  return true;
}

void CDragReorderLayout::TradePlaces(CRenderNode* active, CRenderNode* sibling) {
  drag_.swapX = sibling->GetX();
  drag_.swapY = sibling->GetY();
  // The old home is copied first because the sibling moves into it. With home 0 and the sibling at
  // 50, the active child takes 50 and the sibling 0.
  const INT32 homeX = drag_.homeX;
  const INT32 homeY = drag_.homeY;
  // The slot the active child now owns is its home for the rest of the drag.
  drag_.homeX = drag_.swapX;
  drag_.homeY = drag_.swapY;
  // The state is complete before any node moves, so a follow set off by these moves measures from
  // the new home and does not trade straight back.
  drag_.swapped = true;
  NodeHold holdActive(active);
  NodeHold holdSibling(sibling);
  active->SetX(drag_.swapX);
  active->SetY(drag_.swapY);
  sibling->SetX(homeX);
  sibling->SetY(homeY);
}

void CDragReorderLayout::FollowAlong(Axis axis, INT32 low, INT32 high) {
  CRenderNode* c = Active();
  if (c == nullptr || Clamp(axis, low, high)) return;
  const bool x = axis == Axis::kX;
  const INT32 position = x ? c->GetX() : c->GetY();
  const INT32 size = x ? c->GetWidth() : c->GetHeight();
  const INT32 home = x ? drag_.homeX : drag_.homeY;
  // With size 40 and home 100, position 120 looks for a next sibling using the far edge 160, and
  // position 80 for a previous one using the near edge 80. From 81 to 119 nothing happens.
  if (position >= home + size / 2) {
    SwapWithNext(axis, position + size);
  } else if (position + size / 2 <= home) {
    SwapWithPrevious(axis, position);
  }
}

// Of the siblings the edge has passed the middle of, the active child trades with the nearest,
// so that a fast drag moves it one slot at a time and never shuffles the ones between.
void CDragReorderLayout::SwapWithNext(Axis axis, INT32 edge) { Swap(axis, edge, true); }

void CDragReorderLayout::SwapWithPrevious(Axis axis, INT32 edge) { Swap(axis, edge, false); }

void CDragReorderLayout::Swap(Axis axis, INT32 edge, bool forward) {
  CRenderNode* c = Active();
  if (c == nullptr) return;
  // Clearing the flag loses no slot, since TradePlaces stored the new slot as the home too.
  drag_.swapped = false;
  const bool x = axis == Axis::kX;
  const INT32 home = x ? drag_.homeX : drag_.homeY;
  CRenderNode* nearest = nullptr;
  for (CRenderNode* s = drag_.contentNode->GetFirstChild(); s != nullptr && s != c; s = s->GetNextSibling()) {
    if (!s->IsVisible()) continue;
    const INT32 start = x ? s->GetX() : s->GetY();
    const INT32 middle = start + (x ? s->GetWidth() : s->GetHeight()) / 2;
    // Going forward from home 0 with the edge at 130, siblings 40 wide at 50 and 100 have middles
    // 70 and 120. Both are passed, and the one at 50 is chosen. A sibling that starts exactly at
    // home is never passed.
    const bool passed = forward ? start > home && edge >= middle : start < home && middle >= edge;
    if (!passed) continue;
    const INT32 best = nearest == nullptr ? 0 : (x ? nearest->GetX() : nearest->GetY());
    if (nearest == nullptr || (forward ? start < best : start > best)) nearest = s;
  }
  if (nearest != nullptr) TradePlaces(c, nearest);
}

void CDragReorderLayout::DropActiveChild() {
  CRenderNode* c = Active();
  if (c == nullptr) return;
  NodeHold hold(c);
  // The swapped flag stays set, which makes the next TrackActiveChild record this slot as the
  // home.
  c->SetX(drag_.swapped ? drag_.swapX : drag_.homeX);
  c->SetY(drag_.swapped ? drag_.swapY : drag_.homeY);
}
