#pragma once
// Keeping widgets in step with the engine: pending levels raised by the refresh functions are
// consumed by ApplyNodeUpdates; ShowPage makes one tree the screen.

#include "frontend/model/page_node.h"

class CRenderNode;

void ApplyNodeUpdates(PAGE_NODE* node);
// For a page that comes up without ShowPage (a form page inside Advanced Mode, a list given new
// entries): the next ApplyNodeUpdates keeps the focus list the screen has, also where it
// rebuilds a widget, and offers it every widget of the tree it walks, as ShowPage does for a
// page shown afresh.
void MarkPageFreshlyShown();
// Brings the page's widget to the front (making it when it has none), applies its updates,
// moves the page timer to it and focuses the focus item's widget when one is given.
void ShowPage(PAGE_NODE* node, const PAGE_ITEM* focusItem);
// Shows the form page the user works on again, with its focus item.
void ShowCurrentFormPage();
// Focuses a row's node and has the list that holds it scroll it into sight (a row reached
// without the arrow keys may lie below the list's frame).
void FocusInSight(CRenderNode* focus);

void MarkNodeTreeForRefresh(PAGE_NODE* node);
void MarkValueRowsForRefresh(PAGE_NODE* node);
void MarkControlRowsForRefresh(PAGE_NODE* node);
void RefreshEnginePages();
// Takes the widgets of the page trees that outlive a session (the fixed pages and the
// dialogs) off the screen before the screen goes, so that the next session's build finds no
// widget of the last one.
void DetachSessionPageTrees();
void RefreshControlRow(PAGE_NODE* row, bool textToo);
void RefreshFormControls(PAGE_NODE* node);
void RefreshAfterEngineCallback();
// The control rows of the form page the user works on (not yet applied).
void RefreshShownFormControls();
PAGE_NODE* FindControlListNode(PAGE_NODE* node);
// "Parent\Child" titles of the engine page and its ancestors (new pool string); none for page 0.
CHAR16* BuildFormTitlePath(UINT16 pageNumber);

// The page being shown and the item of the page shown before it.
PAGE_NODE* CurrentPage();
// Forgets the pages shown and the page timer (a new setup run starts over).
void ResetPageDisplay();
