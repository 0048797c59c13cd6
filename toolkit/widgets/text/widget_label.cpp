#include "toolkit/widgets/text/widget_label.h"

#include "toolkit/widgets/base/widget_host.h"

CTextLabel* MakeWidgetLabel(CRenderNode* parent, INT32 verticalMode) {
  auto* label = new CTextLabel(parent);
  label->Release();
  label->fontSize = ScaleY(kWidgetTextSize);
  label->verticalMode = verticalMode;
  return label;
}
