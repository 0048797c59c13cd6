#pragma once
// Makes the widget that owns a node draggable with the pointer, or no longer so.

class CRenderNode;

// Dragged on both axes while draggable. When it stops being draggable the node stays
// hit-testable only for a widget that is still resizable or scrollable.
void SetChildDraggable(CRenderNode* child, bool draggable);

// True between the press on the child's widget and its release.
bool IsChildBeingDragged(const CRenderNode* child);
