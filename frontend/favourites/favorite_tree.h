#pragma once
// The map of a setup page for the favourites: its controls in order, each submenu opening the
// controls of the page it leads to. Links may form cycles between pages; a link to a page
// that is already open on the way down (the page itself or an ancestor) is not followed.

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

class CFavoriteTreeBuilder {
 public:
  // Appends the entry of a control under `parent`; answers the node its children go under
  // (none: the entry's children are left out).
  virtual void* AppendEntry(void* parent, CONTROL_RECORD* control, bool hasChildren) = 0;

 protected:
  ~CFavoriteTreeBuilder() = default;
};

// Whether a control gets an entry of the map at all.
bool IsFavoriteTreeControl(const CONTROL_RECORD& control);
// Walks the page without recursion; false when the pool ran short (the walk stops there).
bool WalkFavoriteTree(UINT16 pageNumber, void* parent, CFavoriteTreeBuilder& builder);
