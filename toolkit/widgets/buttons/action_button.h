#pragma once
// The action button (type 1021): a picture button with an on state that the page sets. A
// click or Enter reports Activated; its pictures come from one resource file by index.

#include "toolkit/widgets/buttons/state_image.h"
#include "toolkit/widgets/buttons/widget_action.h"

class CActionButton : public CStateImage {
 public:
  explicit CActionButton(CRenderNode* parent);

  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override { OnClickActivate(); }
  bool OnKey(UINT32 action) override { return OnKeyActivate(action); }
  void OnFocus() override { OnFocusStyled(); }
  void OnBlur() override { OnBlurStyled(); }
  void RunAction() override;
  void UpdateStateStyle() override;

  bool on = false;

 protected:
  ~CActionButton() override;

 private:
  [[nodiscard]] bool Activate(UINT32 unused);
  void ShowIndex(CRenderNode* node, UINT16 index);

  CWidgetAction* action_ = nullptr;
};
