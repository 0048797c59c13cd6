#include "toolkit/widgets/text/styled.h"

void PointerOverStyled(CControl& control, INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (IsInert(control) || control.hover != 0) return;
  control.CControl::OnPointerOver(x, y, flags, hit);
  control.hover = 1;
  control.UpdateStateStyle();
}

void PointerLeaveStyled(CControl& control, INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (IsInert(control)) return;
  control.CControl::OnPointerLeave(x, y, flags, hit);
  control.hover = 0;
  control.UpdateStateStyle();
}

void FocusStyled(CControl& control) {
  control.CControl::OnFocus();
  control.UpdateStateStyle();
}

void BlurStyled(CControl& control) {
  control.CControl::OnBlur();
  control.UpdateStateStyle();
}

void SetStateShowStyled(CControl& control, WIDGET_STATE state) {
  control.CControl::SetState(state);
  CRenderNode* node = control.Node();
  if (node == nullptr) return;
  if (state == WIDGET_STATE::Hidden) {
    node->SetVisible(false);
    return;
  }
  node->SetVisible(true);
  control.UpdateStateStyle();
}

bool OnKeyActivate(CControl& control, UINT32 action) {
  if (action != ActionSelect) return control.CControl::OnKey(action);
  control.RunAction();
  return true;
}

void OnClickActivate(CControl& control) {
  if (!IsInert(control)) control.RunAction();
}
