#pragma once
// Pointer routing and keyboard focus. The router finds the node under the pointer, tracks
// hover, press capture and clicks; the focus manager keeps the focusable nodes in the order
// they were added, moves the focus and delivers keys to the focused node, then up its
// ancestors. Both are made together, once, by CPointerRouter::Instance.

#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/render_node.h"

// The node of the widget that last took the keyboard focus.
extern NodeRef gFocusedWidgetNode;

// Tells the runtime's services that a node is going: they drop every entry that names it.
void NotifyNodeDestroyed(CRenderNode* node);

struct FOCUS_ENTRY {
  UINT8 value;  // 0: kept for ordering, never focused
  NodeRef node;
  FOCUS_ENTRY* newer;
  FOCUS_ENTRY* older;
};

namespace focus_kind {
inline constexpr UINT32 kPrevious = 1;
inline constexpr UINT32 kNext = 2;
inline constexpr UINT32 kFirst = 3;
inline constexpr UINT32 kLast = 4;
inline constexpr UINT32 kLastFocusable = 5;
inline constexpr UINT32 kFirstFocusable = 6;
inline constexpr UINT32 kFocused = 7;
}  // namespace focus_kind

class CFocusManager : public CKeyListener {
 public:
  static constexpr UINT32 kMaxBatch = 20;

  bool OnKey(UINT32 action) override;
  void AddFocusable(CRenderNode* node, UINT8 value) override;
  void FocusFirst() override;
  void ReorderFocusables(CRenderNode* const* nodes, UINT32 count) override;
  void InsertFocusablesAfter(CRenderNode* node, CRenderNode* const* nodes, UINT32 count) override;
  void RemoveFocusables(CRenderNode* node, CRenderNode* const* nodes, UINT32 count) override;
  void ClearFocusables() override;
  void EnsureFocus() override;
  void SetFocus(CRenderNode* node) override;
  void KillFocus(CRenderNode* node) override;
  void GetFocusNode(UINT32 kind, CRenderNode** out) override;

  CRenderNode* FocusedNode() const { return focused_ != nullptr ? focused_->node.Get() : nullptr; }
  INT32 Count() const { return count_; }
  void OnNodeDestroyed(CRenderNode* node);

 private:
  FOCUS_ENTRY* Find(CRenderNode* node) const;
  // Every entry is given its node here and leaves through Free: the two keep the node's count.
  void Listed(FOCUS_ENTRY* entry, CRenderNode* node);
  void Free(FOCUS_ENTRY* entry);

  FOCUS_ENTRY* newest_ = nullptr;
  FOCUS_ENTRY* oldest_ = nullptr;
  FOCUS_ENTRY* focused_ = nullptr;
  INT32 count_ = 0;
  int slot_ = -1;
  friend class CPointerRouter;
};

class CPointerRouter : public CPointerListener {
 public:
  static constexpr INT32 kClickTolerance = 20;

  static CPointerRouter* Instance();
  static CPointerRouter* Existing();

  void OnMove(INT32 x, INT32 y, UINT32 flags) override;
  void OnLeftDown(INT32 x, INT32 y, UINT32 flags) override;
  void OnLeftUp(INT32 x, INT32 y, UINT32 flags) override;
  void OnRightDown(INT32 x, INT32 y, UINT32 flags) override;
  void OnRightUp(INT32 x, INT32 y, UINT32 flags) override;
  void OnDoubleClick(INT32 x, INT32 y, UINT32 flags) override;
  void ResetHover() override { hover_ = nullptr; }

  // Makes a new root current, keeping the old one on the stack; PopRoot returns to it.
  void PushRoot(CRenderNode* root);
  void PopRoot();
  CRenderNode* CurrentRoot() const { return root_.Get(); }
  CRenderNode* CaptureNode() const { return capture_.Get(); }
  CRenderNode* HoverNode() const { return hover_.Get(); }
  CFocusManager* Focus() { return &focus_; }
  void GetPressPosition(INT32* x, INT32* y) const {
    *x = pressX_;
    *y = pressY_;
  }
  void SetPressPosition(INT32 x, INT32 y) {
    pressX_ = x;
    pressY_ = y;
  }

 private:
  static constexpr int kRootStackDepth = 16;
  CPointerRouter() = default;
  CRenderNode* Hit(INT32 x, INT32 y, UINT32 flags) const;

  NodeRef root_;
  NodeRef stack_[kRootStackDepth];
  int depth_ = 0;
  NodeRef capture_;
  int slot_ = -1;
  NodeRef hover_;
  INT32 pressX_ = -1;
  INT32 pressY_ = -1;
  CFocusManager focus_;
};
