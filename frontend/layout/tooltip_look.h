#pragma once
// The shared tooltip in the front end's look. The toolkit's label panel is black on white; a
// tip of the front end takes the raised panel and body text.

#include "platform/uefi/types.h"

class CLabelPanel;
class CRenderNode;

// Puts the tooltip node at (x, y) with the size, in the look, and makes it visible; the text
// set afterwards sizes the panel to itself.
void ShowTooltipAt(CRenderNode* tip, CLabelPanel* panel, INT32 x, INT32 y, INT32 width, INT32 height);
