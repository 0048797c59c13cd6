#pragma once
// The three pages built from static tables at every setup run: the start screen with its
// movable blocks, the boot page with the boot order, and the boot menu page.

#include "frontend/model/page_node.h"

// Builds the three trees, each with its widgets and its first binding.
void BuildFixedPageTrees();
// Writes the start screen's block order to "FPLayoutOrder" (the save actions call it).
EFI_STATUS SaveFrontPageLayout();
// The boot page's list from "BootOrder"; EFI_NOT_FOUND leaves it empty.
EFI_STATUS BuildBootOrderItems(PAGE_NODE* bootPage);
