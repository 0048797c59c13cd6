#include "frontend/layout/tooltip_look.h"

#include "frontend/layout/look.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/base/widget_host.h"

void ShowTooltipAt(CRenderNode* tip, CLabelPanel* panel, INT32 x, INT32 y, INT32 width, INT32 height) {
  tip->SetX(x);
  tip->SetY(y);
  tip->SetWidth(width);
  tip->SetHeight(height);
  tip->SetBackgroundColor(Colour::PanelRaised);
  if (CTextLabel* label = panel->Label()) {
    label->fontSize = ScaleY(static_cast<INT32>(Type::Body));
    if (CRenderNode* text = label->GetNode()) text->SetForegroundColor(Colour::Text);
  }
  tip->SetVisible(true);
}
