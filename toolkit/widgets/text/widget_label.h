#pragma once
// The text label that the text, button and choice widgets put under their frames.

#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"

// The widgets' text size: 20 pixels on a 768-line screen.
inline constexpr INT32 kWidgetTextSize = 20;

// A label under `parent` at the widgets' text size, owned by its node (the creation reference
// is dropped), with the vertical text mode given (0 top, 1 centred, 2 bottom).
CTextLabel* MakeWidgetLabel(CRenderNode* parent, INT32 verticalMode);

// The font that the control's attributes gave, if any, on its label; a new size lays the label
// out again.
void ApplyControlFont(const CControl& control, CTextLabel* label);
