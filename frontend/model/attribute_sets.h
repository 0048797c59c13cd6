#pragma once
// Attribute sets: every node of every page gets its layout attributes from a static table of
// ATTRIBUTE_SET_ENTRY rows keyed by node id. Copying a set into a node's list gives each
// attribute its width and scales lengths to the screen.

#include "frontend/model/page_node.h"

// How an attribute is copied: its width, and the scale factor its value is multiplied by.
enum class AttributeScale : UINT8 { None, X, Y };
struct ATTRIBUTE_WIDTH {
  UINT8 bytes;  // 0: the id is not copied
  AttributeScale scale;
  bool isSigned;
};
ATTRIBUTE_WIDTH AttributeWidth(UINT32 attributeId);

// A 32-bit length times a factor, truncated toward zero.
INT32 ScaleSigned(INT32 value, float factor);
UINT32 ScaleUnsigned(UINT32 value, float factor);

// Replaces the node's list by the set that starts at `set` (up to its attribute id 0).
EFI_STATUS CopyNodeAttributes(const LAYOUT_ATTRIBUTE** head, const ATTRIBUTE_SET_ENTRY* set);
// Every node of the tree gets pending level 4 and, when the table has a set for its id, that set.
void AttachNodeAttributes(PAGE_NODE* root, const ATTRIBUTE_SET_ENTRY* table);
