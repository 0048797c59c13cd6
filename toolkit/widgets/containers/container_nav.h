#pragma once
// Focus moves that the containers share: walking the siblings of the child through which the
// focus came, and linking that child when the focus arrives from below.

#include "platform/uefi/types.h"
#include "toolkit/runtime/animation.h"
#include "toolkit/runtime/timer_service.h"

class CControl;
class CLayoutManager;
class CRenderNode;

// Searches the siblings after (forward) or before the linked child of `list` for a focusable
// node, continuing from the other end when `wrap` is set; `*wrapped` tells whether it did.
// Each child is visited at most once, and a search that comes back to the linked child answers
// none. Without a linked child (none yet, or it has gone) the search starts at the near end.
CRenderNode* FindSiblingFocusable(CRenderNode* list, CRenderNode* linked, bool forward, bool wrap,
                                  bool* wrapped = nullptr);

// The focus arrived from a descendant: the container links the child it came through, takes
// its place as the focused widget on the way up, passes the event on and, when asked,
// highlights the end of its linked chain.
void LinkFocusedChild(CControl& container, bool highlight);

// True when `node` lies somewhere below `ancestor`.
bool IsInside(const CRenderNode* ancestor, const CRenderNode* node);

// The first or last visible child.
CRenderNode* FirstVisibleChild(const CRenderNode* node);
CRenderNode* LastVisibleChild(const CRenderNode* node);

// A content node under `parent` with its layout manager, which the node then holds alone.
// None when the node cannot be made.
CRenderNode* MakeContentNode(CRenderNode* parent, CLayoutManager* layout);

// Asks the key listeners for a node of the kind and focuses it; the node, or none.
CRenderNode* FocusNodeOfKind(CControl& control, UINT32 kind);

// A child told of a reorder: the parent's manager relinks the parent's children in its order,
// and the nearest owned node from the parent up hears of it.
void ReorderParentAndPassOn(CRenderNode* node);

// Registers a timer object for a period of 100 ms ticks in place of the one registered before
// (`id`, 0 for none), so that no earlier registration outlives its owner; 0 when none is free.
INT32 ReplaceCallbackTimer(CTimerCallback* object, INT32 id, INT32 periodTicks);

// The slide of a container: its animation steps and ends call the owner.
template <typename Owner, void (Owner::*Step)(double), void (Owner::*End)()>
class CSlideTarget final : public CAnimationTarget {
 public:
  explicit CSlideTarget(Owner* owner) : owner_(owner) {}
  void OnAnimationEnd(UINT32 id) override { (owner_->*End)(); }
  void OnAnimationStep(UINT32 id, double t) override { (owner_->*Step)(t); }

 private:
  Owner* owner_;
};

// A container's page timer: each period calls the owner.
template <typename Owner, void (Owner::*Tick)()>
class CTickTarget final : public CTimerCallback {
 public:
  explicit CTickTarget(Owner* owner) : owner_(owner) {}
  void OnTimerTick() override { (owner_->*Tick)(); }

 private:
  Owner* owner_;
};
