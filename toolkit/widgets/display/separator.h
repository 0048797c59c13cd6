#pragma once
// The separator: a horizontal line across its frame, two pixels high in the frame's middle,
// in the widget's normal foreground colour (white when none is given).

#include "toolkit/widgets/base/control.h"

class CSeparator : public CControl {
 public:
  explicit CSeparator(CRenderNode* parent);

  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetState(WIDGET_STATE newState) override { SetStateHideOnly(newState); }
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;

  CRenderNode* DividerNode() const { return divider_.Get(); }

 private:
  NodeRef divider_;
};
