#include "toolkit/widgets/text/widget_label.h"

#include "toolkit/widgets/base/widget_host.h"

CTextLabel* MakeWidgetLabel(CRenderNode* parent, INT32 verticalMode) {
  auto* label = new CTextLabel(parent);
  label->Release();
  label->fontSize = ScaleY(kWidgetTextSize);
  label->verticalMode = verticalMode;
  return label;
}

void ApplyControlFont(const CControl& control, CTextLabel* label) {
  if (control.fontGuid.present) label->fontGuid = &control.fontGuid.guid;
  if (control.fontSize != 0) {
    label->fontSize = control.fontSize;
    label->GetNode()->RequestLayout();
  }
}
