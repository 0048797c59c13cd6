#pragma once
// The fan tuning page ("Aerix Control"): a tab per fan, its curve chart, the five profiles,
// the PWM/DC switch of the chassis fans, "Fan off", "Optimize All", Undo, Apply and Exit.
// Every profile choice and every Apply goes at once to the value cache and the chip; NVRAM
// takes the settings only when setup saves. The tree is built anew at each opening.

#include "frontend/model/page_node.h"

// Opens the page. The fan buttons of both top bars open it and show their tooltip themselves
// (OnFanButton): a pointer event (a value) here does nothing.
void OpenFanPage(PAGE_ITEM* item, void* pointerEvent);
// F6 on the Advanced Mode root or the dashboard.
void OnF6Key();
void InstallFanPageHotKey();

// The page while it exists, for the tests and the refresh of the main pages.
PAGE_NODE* FanPageRoot();

// Handlers of the page's buttons, tabs and charts.
void OptimizeAllFans(PAGE_ITEM* item, void* value);
void OnFanProfileButton(PAGE_ITEM* item, void* value);
void OnFanModeSwitch(PAGE_ITEM* item, void* value);
void OnFanOffSwitch(PAGE_ITEM* item, void* value);
void UndoFanChanges(PAGE_ITEM* item, void* value);
void OnFanApply(PAGE_ITEM* item, void* value);
void ExitFanPage(PAGE_ITEM* item, void* value);
void OnFanTabSelected(PAGE_ITEM* item, void* value);
void OnFanCurveEdited(PAGE_ITEM* item, void* value);
