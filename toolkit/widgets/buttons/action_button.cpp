#include "toolkit/widgets/buttons/action_button.h"

CActionButton::CActionButton(CRenderNode* parent) : CStateImage(parent) {
  action_ = new CMemberAction<CActionButton, &CActionButton::Activate>(this);
}

CActionButton::~CActionButton() { ReleaseAction(action_); }

bool CActionButton::Activate(UINT32 unused) {
  if (!IsInteractive()) return true;
  return Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), nullptr);
}

void CActionButton::RunAction() {
  if (action_ == nullptr || !RunWidgetAction(action_, 0)) return;
  UpdateStateStyle();
}

void CActionButton::ShowIndex(CRenderNode* node, UINT16 index) {
  node->SetShowImage(true);
  if (index != 0) node->SetImageFromResource(pictures[LookIndex(Look::Normal)].file, index);
}

// Every picture comes from the normal picture's file: off and on by look, and in the focused
// look an on button gets the focus ring on the layer above.
void CActionButton::UpdateStateStyle() {
  const UINT16 normal = pictures[LookIndex(Look::Normal)].index;
  const UINT16 focusedIndex = pictures[LookIndex(Look::Focused)].index;
  const UINT16 hoverIndex = pictures[LookIndex(Look::Hover)].index;
  const UINT16 hoverFocusedIndex = pictures[LookIndex(Look::HoverFocused)].index;
  CRenderNode* picture = PictureNode();
  CRenderNode* layer = HoverNode();
  const bool greyed = state == WIDGET_STATE::Greyed || forcedGreyed;
  if (!greyed && hover != 0) {
    if (!HasLookPicture(Look::Hover)) return;
    ShowIndex(picture, on ? hoverFocusedIndex : focusedIndex);
    layer->SetShowImage(false);
  } else if (!greyed && focused) {
    ShowIndex(picture, on ? hoverIndex : focusedIndex);
    if (on) {
      ShowIndex(layer, focusedIndex);
    } else {
      layer->SetShowImage(false);
    }
  } else {
    // Greyed, or neither focused nor hovered.
    ShowIndex(picture, on ? hoverIndex : normal);
    layer->SetShowImage(false);
  }
}
