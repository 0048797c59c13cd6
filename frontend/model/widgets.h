#pragma once
// The widget factory and the two binding passes that join a node to its widget: pass 1 gives
// the widget its item data, attributes and event handler; pass 2 its value record, text,
// focusability and state.

#include "frontend/model/page_node.h"

class CRenderNode;

// The widget of the node's type under the parent render node; none for a type without class.
// A BareNode is made parentless and kept in the node's bareNode (the answer is then none).
CControl* CreateNodeWidget(PAGE_NODE* node, CRenderNode* parent);
// Makes every missing widget of the subtree.
void CreateNodeWidgets(PAGE_NODE* node);
void BindNodeWidgets(PAGE_NODE* node, UINT32 pass);

void BindNodeItem(PAGE_NODE* node);
void UpdateNodeValue(PAGE_NODE* node);
void UpdateNodeText(PAGE_NODE* node);
void UpdateNodeFocusable(PAGE_NODE* node);
void UpdateNodeEnableState(PAGE_NODE* node);

// Takes the widget's render node out of its parent (the release waits until no handler runs)
// and forgets the widgets of the subtree.
void DetachNodeWidget(PAGE_NODE* node);
// The screen and every widget on it went with the session: trees built in it hold widgets
// that are gone, which a later detach forgets instead of touching.
void ForgetSessionWidgets();
void ClearNodeWidgetPointers(PAGE_NODE* node);

// Render nodes taken out of the tree while a handler may still run on them are kept alive
// here until the main loop releases them between events.
void DeferNodeRelease(CRenderNode* node);
// Pool blocks freed while a handler may still read them wait here the same way.
void DeferPoolFree(void* buffer);
// Releases everything deferred; nothing while a widget event is being handled.
void ReleaseDeferred();
// Counts the widget events being handled (nested dialogs included).
void EnterWidgetEvent();
void LeaveWidgetEvent();
bool InWidgetEvent();
