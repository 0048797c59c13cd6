#pragma once
// The easy-mode dashboard: the page setup shows first. Board information, live readings with
// a temperature history, the memory slots and drives, the fans with their turning icons and
// the CPU fan's curve, the tuning-mode selector, a boot priority list reordered by dragging,
// and the actions of the bottom bar. F7 switches between it and Advanced Mode.

#include "frontend/model/page_node.h"

// Builds the page for this setup entry (after Advanced Mode, whose root it returns to).
void InitEasyModePage();
// Shows the dashboard: the boot list rebuilt, the readings, fans and selector refreshed.
void EnterEasyMode(UINT32 unused);
// Back to Advanced Mode, where the user was; the chosen mode goes to the board.
void LeaveEasyMode(PAGE_ITEM* unused);
// The page after the defaults were loaded on it: a dragged order is dropped, the memory
// profile shows "Disabled", the tuning mode and the boot list follow the defaults, and the
// page is shown on its own item.
void ShowEasyModeDefaults();
// The page timer's tick: the next reading, and after a turn the fans and the graph.
void RefreshEasyModePanels(PAGE_ITEM* item);
// F7 both ways and F8 for the boot menu, on the pages they belong to.
void InstallEasyModeHotKeys();
