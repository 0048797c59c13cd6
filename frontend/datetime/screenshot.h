#pragma once
// F12: the whole screen as it is, saved on a USB drive that the user picks.

#include "frontend/model/page_node.h"
#include "platform/uefi/types.h"

// The hot key's handler.
void TakeScreenshot();
// The drive list's function: a fill request (0xFFFF) gives the USB labels, 0xFFFE a key (Esc
// closes the dialog), any other value is the chosen row.
void SaveScreenshotToDrive(PAGE_ITEM* item, void* request);
PAGE_NODE* BuildDriveChoiceDialog();
void CloseDriveChoiceDialog(PAGE_ITEM* item);
void OnDriveChoiceKey(PAGE_ITEM* item, void* value);
// Puts TakeScreenshot on F12.
void InstallScreenshotHotKey();
