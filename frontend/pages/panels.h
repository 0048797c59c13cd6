#pragma once
// Advanced Mode's panels beside the form pages: the hardware monitor and its turn of live
// readings, the tool buttons with their tooltips, and the FAQ note.

#include "frontend/model/page_node.h"

void BuildHardwareMonitorPanel(PAGE_NODE* root);
void RotateInfoPanel();
void BuildFaqPanels();

// The tool buttons: a press (no value) acts, an entering or leaving pointer (a value) shows or
// hides the button's tooltip.
void OnLanguageButton(PAGE_ITEM* item, void* pointerEvent);
void OnFavoritesButton(PAGE_ITEM* item, void* pointerEvent);
void OnFanButton(PAGE_ITEM* item, void* pointerEvent);
void OnHotKeysButton(PAGE_ITEM* item, void* pointerEvent);
void OnFaqButton(PAGE_ITEM* item, void* pointerEvent);

extern PAGE_NODE* gFaqPanel;
extern PAGE_NODE* gEasyModeFaqPanel;
