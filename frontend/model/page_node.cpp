#include "frontend/model/page_node.h"

#include <string.h>

#include <new>

#include "engine/core/util/memory.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/model/widgets.h"
#include "toolkit/widgets/base/control.h"

namespace {

// The pool fills freed blocks with this pattern; a record that starts with it was freed.
constexpr UINT32 kFreedPattern = 0xAFAFAFAF;

LAYOUT_ATTRIBUTE* MutableAttribute(const LAYOUT_ATTRIBUTE* record) { return const_cast<LAYOUT_ATTRIBUTE*>(record); }

PAGE_HOLD* gPageHolds = nullptr;

void ForgetHeldNode(const PAGE_NODE* node) {
  for (PAGE_HOLD* hold = gPageHolds; hold != nullptr; hold = hold->next) {
    if (hold->page == node) hold->page = nullptr;
  }
}

}  // namespace

CRenderNode* PAGE_NODE::RenderNode() const {
  if (widget != nullptr) return widget->GetNode();
  return bareNode;
}

void FreeOptionPairs(OPTION_PAIRS** pairs) {
  if (pairs == nullptr || *pairs == nullptr) return;
  IgnoreStatus(FreePoolAndClear(&(*pairs)->pairs));
  IgnoreStatus(FreePoolAndClear(pairs));
}

PAGE_NODE* AppendChildNode(PAGE_NODE* parent, PAGE_NODE* child) {
  PAGE_NODE* last = parent->firstChild;
  while (last != nullptr && last->nextSibling != nullptr) last = last->nextSibling;
  if (last == nullptr) {
    parent->firstChild = child;
  } else {
    last->nextSibling = child;
  }
  child->parent = parent;
  child->nextSibling = nullptr;
  child->prevSibling = last;
  return last;
}

void RemoveChildNode(PAGE_NODE* parent, PAGE_NODE* child) {
  bool inList = false;
  for (PAGE_NODE* node = parent->firstChild; node != nullptr; node = node->nextSibling) {
    if (node == child) inList = true;
  }
  if (!inList) return;
  if (child->prevSibling != nullptr) child->prevSibling->nextSibling = child->nextSibling;
  if (child->nextSibling != nullptr) child->nextSibling->prevSibling = child->prevSibling;
  if (parent->firstChild == child) {
    parent->firstChild = child->prevSibling != nullptr ? child->prevSibling : child->nextSibling;
  }
}

// Iterative pre-order walks: a tree's depth comes from its tables and forms, and firmware
// stacks are small.
namespace {

PAGE_NODE* NextInPreOrder(PAGE_NODE* node, const PAGE_NODE* root) {
  if (node->firstChild != nullptr) return node->firstChild;
  while (node != root) {
    if (node->nextSibling != nullptr) return node->nextSibling;
    node = node->parent;
  }
  return nullptr;
}

}  // namespace

PAGE_NODE* FindNodeById(PAGE_NODE* root, UINT32 id) {
  if (root == nullptr) return nullptr;
  for (PAGE_NODE* node = root->firstChild != nullptr ? root->firstChild : nullptr; node != nullptr;
       node = NextInPreOrder(node, root)) {
    if (node->nodeId == id) return node;
  }
  return nullptr;
}

void BindButtonHandlers(PAGE_NODE* root, std::span<const BUTTON_HANDLER> buttons) {
  if (root == nullptr) return;
  for (const BUTTON_HANDLER& button : buttons) {
    PAGE_NODE* node = FindNodeById(root, button.nodeId);
    if (node == nullptr || !HasItem(node)) continue;
    node->item->Cells()->notifyHandler = button.handler;
    node->bindHandler = 1;
  }
}

PAGE_NODE* FindNodeByItem(const PAGE_ITEM* item, PAGE_NODE* root) {
  for (PAGE_NODE* node = root; node != nullptr; node = NextInPreOrder(node, root)) {
    if (node->item == item) return node;
  }
  return nullptr;
}

EFI_STATUS AppendLayoutAttribute(const LAYOUT_ATTRIBUTE** head, UINT32 id, UINT16 length, const void* value) {
  auto* record = static_cast<LAYOUT_ATTRIBUTE*>(PoolAllocZero(sizeof(LAYOUT_ATTRIBUTE) + length));
  if (record == nullptr) return EFI_OUT_OF_RESOURCES;
  record->Id = static_cast<Attr>(id);
  record->Length = length;
  record->Next = nullptr;
  if (length != 0) memcpy(record + 1, value, length);
  if (*head == nullptr) {
    *head = record;
    return EFI_SUCCESS;
  }
  auto* last = MutableAttribute(*head);
  while (last->Next != nullptr) last = MutableAttribute(last->Next);
  last->Next = record;
  return EFI_SUCCESS;
}

void FreeNodeAttributes(const LAYOUT_ATTRIBUTE** head) {
  const LAYOUT_ATTRIBUTE* record = *head;
  while (record != nullptr && static_cast<UINT32>(record->Id) != 0 &&
         static_cast<UINT32>(record->Id) != kFreedPattern) {
    auto* freed = MutableAttribute(record);
    record = record->Next;
    IgnoreStatus(FreePoolAndClear(&freed));
  }
}

EFI_STATUS RemovePageTableRow(PAGE_TABLE_ROW* rows, UINTN* count, const UINT32* key) {
  if (rows == nullptr || count == nullptr || *count == 0) return EFI_INVALID_PARAMETER;
  const UINTN total = *count;
  UINTN used = 0;
  while (used < total && rows[used].rowId != 0) ++used;
  for (UINTN i = 0; i < used; ++i) {
    if (rows[i].rowId != *key) continue;
    // Everything after it moves up, the terminating row included when there is one.
    const UINTN last = used < total ? used : total - 1;
    for (UINTN j = i; j < last; ++j) rows[j] = rows[j + 1];
    if (used == total) rows[total - 1] = PAGE_TABLE_ROW{};
    --used;
    break;
  }
  *count = used + 1;
  return EFI_SUCCESS;
}

PAGE_ITEM* NewPageItem(ItemClass itemClass, UINT32 kind, void* record) {
  auto* item = static_cast<PAGE_ITEM*>(PoolAllocZero(sizeof(PAGE_ITEM)));
  if (item == nullptr) return nullptr;
  item->itemClass = itemClass;
  item->kind = kind;
  item->record = record;
  return item;
}

PAGE_ITEM* NewFrontEndItem(UINT32 kind) {
  auto* record = static_cast<ITEM_RECORD*>(PoolAllocZero(sizeof(ITEM_RECORD)));
  if (record == nullptr) return nullptr;
  PAGE_ITEM* item = NewPageItem(ItemClass::FrontEnd, kind, record);
  if (item == nullptr) IgnoreStatus(FreePoolAndClear(&record));
  return item;
}

PAGE_NODE* NewPageNode(PAGE_ITEM* item) {
  auto* node = static_cast<PAGE_NODE*>(PoolAlloc(sizeof(PAGE_NODE)));
  if (node == nullptr) return nullptr;
  new (node) PAGE_NODE{};
  node->item = item != nullptr ? item : kNoItem;
  node->pendingLevel = pending::kValue;
  return node;
}

void* ControlCopyBytes(const CONTROL_RECORD* copy) {
  return reinterpret_cast<void*>(static_cast<UINTN>(copy->ConditionChain != 0 ? copy->ConditionChain : copy->Opcode));
}

void FreeControlCopy(CONTROL_RECORD** control) {
  if (control == nullptr || *control == nullptr) return;
  DeferPoolFree(ControlCopyBytes(*control));
  DeferPoolFree(*control);
  *control = nullptr;
}

void FreePageItem(PAGE_ITEM** item) {
  if (item == nullptr || *item == nullptr || *item == kNoItem) return;
  if ((*item)->ownsControlCopy) {
    CONTROL_RECORD* copy = (*item)->Control();
    FreeControlCopy(&copy);
  }
  FreeOptionPairs(&(*item)->optionPairs);
  IgnoreStatus(FreePoolAndClear(&(*item)->text));
  DeferPoolFree(*item);
  *item = nullptr;
}

PAGE_NODE* BuildNodeTree(const PAGE_TABLE_ROW* rows, UINTN count, RowKindRule kindOf,
                         const ATTRIBUTE_SET_ENTRY* attributeTable) {
  auto** nodes = PoolAllocZeroArray<PAGE_NODE*>(count);
  if (nodes == nullptr) return nullptr;
  PAGE_NODE* root = nullptr;
  bool ok = true;
  for (UINTN i = 0; i < count && ok; ++i) {
    const PAGE_TABLE_ROW& row = rows[i];
    PAGE_ITEM* item = NewFrontEndItem(kindOf != nullptr ? kindOf(row) : ITEM_NONE);
    PAGE_NODE* node = item != nullptr ? NewPageNode(item) : nullptr;
    if (node == nullptr) {
      FreePageItem(&item);
      ok = false;
      break;
    }
    ITEM_RECORD* record = item->Cells();
    record->cell0 = row.stringId;
    record->cell1 = row.handler != nullptr ? reinterpret_cast<UINTN>(row.handler) : row.data;
    node->valueType = row.valueType;
    node->widgetType = row.widgetType;
    node->nodeId = row.nodeId;
    node->rowId = row.rowId;
    node->bindHandler = row.handler != nullptr ? 1 : 0;
    nodes[i] = node;
  }
  for (UINTN i = 0; i < count && ok; ++i) {
    if (rows[i].parentRowId == 0) {
      if (root == nullptr) root = nodes[i];
      continue;
    }
    PAGE_NODE* parent = nullptr;
    for (UINTN j = 0; j < count && parent == nullptr; ++j) {
      if (j != i && rows[j].rowId == rows[i].parentRowId) parent = nodes[j];
    }
    if (parent != nullptr) AppendChildNode(parent, nodes[i]);
  }
  if (!ok || root == nullptr) {
    // Nothing is linked to anything the caller sees: free every node made.
    for (UINTN i = 0; i < count; ++i) {
      if (nodes[i] == nullptr) continue;
      IgnoreStatus(FreePoolAndClear(&nodes[i]->item->record));
      IgnoreStatus(FreePoolAndClear(&nodes[i]->item));
      IgnoreStatus(FreePoolAndClear(&nodes[i]));
    }
    IgnoreStatus(FreePoolAndClear(&nodes));
    return nullptr;
  }
  IgnoreStatus(FreePoolAndClear(&nodes));
  if (attributeTable != nullptr) AttachNodeAttributes(root, attributeTable);
  return root;
}

void FreeNodeTree(PAGE_NODE** root) {
  if (root == nullptr || *root == nullptr) return;
  DetachNodeWidget(*root);
  if ((*root)->parent != nullptr) RemoveChildNode((*root)->parent, *root);
  // Children first, without recursion: descend to a leaf, free it (it is its parent's first
  // child, so the parent's list moves on to its next sibling), and go on from the parent.
  PAGE_NODE* node = *root;
  while (true) {
    while (node->firstChild != nullptr) node = node->firstChild;
    const bool isRoot = node == *root;
    PAGE_NODE* parent = node->parent;
    if (!isRoot) parent->firstChild = node->nextSibling;
    if (HasItem(node)) {
      // A read-out's record is its own; other engine items point into the engine's tables.
      if (node->item->IsFrontEnd() || node->item->kind == ITEM_BOARD_INFO_LINE) DeferPoolFree(node->item->record);
      FreePageItem(&node->item);
    }
    FreeNodeAttributes(&node->attributes);
    ForgetHeldNode(node);
    DeferPoolFree(node);
    if (isRoot) break;
    node = parent;
  }
  *root = nullptr;
}

void HoldPage(PAGE_HOLD* hold, PAGE_NODE* page) {
  hold->page = page;
  if (hold->linked) return;
  hold->next = gPageHolds;
  gPageHolds = hold;
  hold->linked = true;
}

void ReleasePageHold(PAGE_HOLD* hold) {
  hold->page = nullptr;
  if (!hold->linked) return;
  for (PAGE_HOLD** link = &gPageHolds; *link != nullptr; link = &(*link)->next) {
    if (*link == hold) {
      *link = hold->next;
      break;
    }
  }
  hold->next = nullptr;
  hold->linked = false;
}
