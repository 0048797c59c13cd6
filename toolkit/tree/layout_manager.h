#pragma once
// Arranges a node's children. Every manager keeps its items (the children it arranges, in
// order) and is reference counted: it starts at 1, a node that takes it adds one, and the
// last release frees it.

#include "platform/uefi/types.h"

class CRenderNode;

class CLayoutManager {
 public:
  CLayoutManager() = default;
  CLayoutManager(const CLayoutManager&) = delete;
  CLayoutManager& operator=(const CLayoutManager&) = delete;

  virtual void Arrange(CRenderNode* node) = 0;
  virtual void OnChildAdded(CRenderNode* node, CRenderNode* child) {}
  virtual void OnChildRemoved(CRenderNode* node, CRenderNode* child);
  void AddRef() { ++referenceCount_; }
  void Release();
  bool AddItem(CRenderNode* item);
  // Relinks the node's children in item order and arranges them again; nothing without items.
  void ReorderChildren(CRenderNode* node);

  UINT16 ItemCount() const { return count_; }
  CRenderNode* Item(UINT16 index) const { return index < count_ ? items_[index] : nullptr; }

 protected:
  virtual ~CLayoutManager();

 private:
  static constexpr UINT64 kGrowth = 200;
  CRenderNode** items_ = nullptr;
  UINT16 count_ = 0;
  UINT64 capacity_ = 0;
  INT32 referenceCount_ = 1;
};
