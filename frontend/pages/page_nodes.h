#pragma once
// Making the nodes that the pages add beside their tables (tabs, form pages, rows, readings).

#include "frontend/model/page_node.h"

// A node with the item, the widget type and the node id; none (the item freed) when the pool
// is short or there is no item.
PAGE_NODE* NewItemNode(PAGE_ITEM* item, WIDGET_TYPE widget, UINT32 nodeId);
