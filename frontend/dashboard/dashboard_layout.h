#pragma once
// The dashboard's attribute sets.

#include "frontend/layout/tables.h"

AttributeTable EasyModeAttributes();

// The bottom row's places, in the design's pixels: the tuning panel's height, the boot
// panel's box and its list's size; normal, or enlarged by "Switch all".
struct EASY_BOOT_LAYOUT {
  INT32 selectorHeight;
  INT32 panelX;
  INT32 panelY;
  INT32 panelWidth;
  INT32 panelHeight;
  INT32 listWidth;
  INT32 listHeight;
};
EASY_BOOT_LAYOUT EasyBootLayout(bool enlarged);
