#include "toolkit/tree/layout_manager.h"

#include <algorithm>
#include <new>

#include "toolkit/tree/render_node.h"

CLayoutManager::~CLayoutManager() { delete[] items_; }

void CLayoutManager::Release() {
  if (--referenceCount_ <= 0) delete this;
}

bool CLayoutManager::AddItem(CRenderNode* item) {
  if (count_ == 0xFFFF) return false;
  if (count_ >= capacity_) {
    auto* grown = new (std::nothrow) CRenderNode*[capacity_ + kGrowth];
    if (grown == nullptr) return false;
    std::copy(items_, items_ + count_, grown);
    delete[] items_;
    items_ = grown;
    capacity_ += kGrowth;
  }
  items_[count_++] = item;
  return true;
}

// A removed child must not stay behind as an item: the manager would arrange a dead node.
void CLayoutManager::OnChildRemoved(CRenderNode* node, CRenderNode* child) {
  UINT16 kept = 0;
  for (UINT16 i = 0; i < count_; ++i) {
    if (items_[i] != child) items_[kept++] = items_[i];
  }
  count_ = kept;
}

// A manager without items (the drag layouts keep their order in the children themselves) has
// nothing to relink, and arranging would undo a child brought to the front for a press.
void CLayoutManager::ReorderChildren(CRenderNode* node) {
  if (count_ == 0) return;
  // Children that are not items stay, before the items: dropping them from the sibling chain
  // would leave nodes that their parent no longer reaches.
  for (UINT16 i = 0; i < count_; ++i) {
    if (items_[i]->GetParent() == node) node->MoveChildToTop(items_[i]);
  }
  Arrange(node);
}
