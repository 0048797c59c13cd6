#pragma once
// Advanced Mode's panels beside the form pages: the hardware monitor and its turn of live
// readings, the tool buttons with their tooltips, the FAQ note, and the language popup that
// Advanced Mode and the easy-mode page share.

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
// The dashboard's "Search on FAQ": its own note, over the page the user works on.
void EasyModeShowPage(PAGE_ITEM* item, void* pointerEvent);
// The easy-mode page's language button: the same popup, dropped below that page's button.
void OpenLanguagePopupEasyMode(PAGE_ITEM* item, void* pointerEvent);

// Builds the language list again and shows it over the current page, the list focused.
void ShowLanguagePopup();
// The list's value handler. Asked with 0xFFFF it fills the lines (the languages' own names, in
// the engine's order) and answers, in the same word, the line of the language in use; given a
// line, it makes that language current at once: the store, the engine's strings, every page.
void SetLanguageFromPopup(PAGE_ITEM* listItem, void* request);
// After the language slot changed by other means (a form's language question, loading the
// previous values): the engine's strings and the current page follow it. True when the
// language changed.
bool FollowCachedLanguage();

extern PAGE_NODE* gFaqPanel;
extern PAGE_NODE* gEasyModeFaqPanel;
