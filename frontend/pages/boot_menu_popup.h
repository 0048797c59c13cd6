#pragma once
// The boot menu inside setup: a popup of the enabled boot menu entries; choosing one boots it
// at once and, when the boot comes back, puts the setup screen back as it was.

#include "frontend/model/page_node.h"

void ShowBootMenuPopup();
// The entry list's fill (value -1) and choice (the chosen line).
void BootMenuListCallback(PAGE_ITEM* item, void* value);
