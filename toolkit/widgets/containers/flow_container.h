#pragma once
// A widget whose children sit left to right in wrapped rows (widget type 2006) and can be
// dragged with the pointer into a new order; the focus order follows the new order.

#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/containers/flow_layout.h"

class CFlowContainer : public CControl {
 public:
  explicit CFlowContainer(CRenderNode* parent);

  void OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  bool OnKey(UINT32 action) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  CRenderNode* GetContentNode() override { return content_.Get(); }

  CFlowLayout* Layout() const;

 private:
  NodeRef content_;
};
