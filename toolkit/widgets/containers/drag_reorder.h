#pragma once
// Reordering children by dragging them, shared by the flow and scroll layouts. A press brings
// the dragged child to the front; watchers on every child then follow it: the child is kept
// inside the content, and when it passes the middle of a neighbour the two trade places. On
// release the child drops into its slot and the children are ordered by where they now are.

#include "toolkit/runtime/deferred_update.h"
#include "toolkit/tree/layout_manager.h"
#include "toolkit/tree/render_node.h"

struct DRAG_REORDER_STATE {
  NodeRef activeChild;  // being dragged, or dragged last
  NodeRef contentNode;  // whose children are arranged
  INT32 homeX = 0;      // the active child's place before the drag or after its last swap
  INT32 homeY = 0;
  INT32 swapX = 0;  // where the sibling it last traded places with was
  INT32 swapY = 0;
  bool pending = true;   // record the home at the next tracking call
  bool swapped = false;  // a swap happened since the home was recorded
};

// The children of a content node in the order of their places (the first in child order on a
// tie). Hidden children are left out when asked. The array grows with the children; it is
// empty when it cannot be had.
class CChildOrder {
 public:
  // Along x, along y, or in reading order: by row, then along the row.
  enum class By { kX, kY, kRows };

  CChildOrder() = default;
  ~CChildOrder() { delete[] nodes_; }
  CChildOrder(const CChildOrder&) = delete;
  CChildOrder& operator=(const CChildOrder&) = delete;

  void Build(CRenderNode* content, By by, bool visibleOnly);
  // Relinks the content's children in this order; children not in it keep their place at the end.
  void Relink(CRenderNode* content) const;
  UINT32 Count() const { return count_; }
  CRenderNode* const* Nodes() const { return nodes_; }

 private:
  CRenderNode** nodes_ = nullptr;
  UINT32 count_ = 0;
};

class CDragReorderLayout : public CLayoutManager {
 public:
  const DRAG_REORDER_STATE& DragState() const { return drag_; }

  // The watchers' work. Each answers at once when the child has left the content node.
  void TrackActiveChild();
  virtual void FollowDragX() = 0;
  virtual void FollowDragY() = 0;

  // Puts the active child into its slot: where it last traded to, else its home.
  void DropActiveChild();
  // Makes the child's widget draggable while it is one of the content's children.
  void AdoptChild(CRenderNode* child);

 protected:
  enum class Axis { kX, kY };

  // Hit-testable, excluded from arrangement, draggable on both axes, and watched.
  void TakeChild(CRenderNode* node, CRenderNode* child);
  void ReleaseChild(CRenderNode* child);
  // The active child of the content node, or none while it is not one of its children.
  CRenderNode* Active() const;
  // The active child while the pointer drags it.
  CRenderNode* Dragged() const;
  // Sets one coordinate of the active child to `value` kept between `low` and `high`, once:
  // a child larger than its room rests at `low` instead of bouncing between the two.
  bool Clamp(Axis axis, INT32 low, INT32 high);
  // Clamps the dragged child along the axis; when it was inside its bounds and has passed
  // half its size from home, it trades places with the neighbour it moved over.
  void FollowAlong(Axis axis, INT32 low, INT32 high);
  void SwapWithNext(Axis axis, INT32 edge);
  void SwapWithPrevious(Axis axis, INT32 edge);

  DRAG_REORDER_STATE drag_;

 private:
  void Swap(Axis axis, INT32 edge, bool forward);
  void TradePlaces(CRenderNode* active, CRenderNode* sibling);
};

// One watcher of a dragged child; it holds a reference to its layout. A child is announced to
// the layout while its widget is still being built, so the tracking watcher makes the widget
// draggable at its first run, which comes once the widget is whole.
class CDragWatcher : public CDeferredUpdate {
 public:
  enum class Kind { kFollowX, kFollowY, kTrack };
  CDragWatcher(CDragReorderLayout* layout, CRenderNode* child, Kind kind);
  void Update() override;

 protected:
  ~CDragWatcher() override;

 private:
  CDragReorderLayout* layout_;
  NodeRef child_;
  Kind kind_;
  bool adopted_ = false;
};
