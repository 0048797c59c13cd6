#pragma once
// Control operations that end in a style pass, shared by the text, button and choice widgets
// in place of the plain ones: the look follows the pointer, the focus and the state at once.

#include "toolkit/widgets/base/control.h"

// Ignored while greyed or hidden, and while already hovered (one pass per entry).
void PointerOverStyled(CControl& control, INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
// Ignored while greyed or hidden; otherwise the hover ends and the look follows.
void PointerLeaveStyled(CControl& control, INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
void FocusStyled(CControl& control);
void BlurStyled(CControl& control);
// The state, then the node hidden for Hidden or shown, with a style pass, for the others.
void SetStateShowStyled(CControl& control, WIDGET_STATE state);
// Enter runs the control's action and is handled; other keys go to the base.
bool OnKeyActivate(CControl& control, UINT32 action);
// A click runs the action unless the control is greyed or hidden.
void OnClickActivate(CControl& control);

inline LOOK_COLORS& LookColors(CControl& control, Look look) { return control.colors[LookIndex(look)]; }

// Greyed or hidden: controls ignore the pointer then.
inline bool IsInert(const CControl& control) { return control.state != WIDGET_STATE::Active; }
