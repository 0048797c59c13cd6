#include "frontend/pages/page_nodes.h"

PAGE_NODE* NewItemNode(PAGE_ITEM* item, WIDGET_TYPE widget, UINT32 nodeId) {
  PAGE_NODE* node = item != nullptr ? NewPageNode(item) : nullptr;
  if (node == nullptr) {
    FreePageItem(&item);
    return nullptr;
  }
  node->widgetType = widget;
  node->nodeId = nodeId;
  return node;
}
