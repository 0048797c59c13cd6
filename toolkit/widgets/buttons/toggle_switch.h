#pragma once
// The toggle switch (type 1003): a picture of the on or off position in each look, with two
// texts at a quarter and three quarters of its width ("On"/"Off", or "PWM"/"DC" for the fan's
// two control methods). A click on the half that is not the current position, or Enter, asks
// for the other position with Activated; the page sets the new value, and then it shows.

#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/buttons/widget_action.h"

enum class ToggleMode : UINT32 { NoTexts = 0, OnOff = 1 };  // any other value: PWM and DC

class CToggleSwitch : public CControl {
 public:
  // Ten position pictures: on and off for each of the five looks.
  static constexpr UINT32 kPositionPictures = 10;

  explicit CToggleSwitch(CRenderNode* parent);

  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  bool OnKey(UINT32 action) override { return OnKeyActivate(action); }
  void OnFocus() override { OnFocusStyled(); }
  void OnBlur() override { OnBlurStyled(); }
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void RunAction() override { static_cast<void>(RunWidgetAction(action_, on ? 0 : 1)); }
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetState(WIDGET_STATE newState) override;
  CRenderNode* GetContentNode() override { return switchNode_.Get(); }
  void UpdateStateStyle() override;

  // The action's work: Activated with the requested position (1 on, 0 off).
  [[nodiscard]] bool RaisePosition(UINT32 position);

  CRenderNode* SwitchNode() const { return switchNode_.Get(); }
  CTextLabel* LeftLabel() const { return left_; }
  CTextLabel* RightLabel() const { return right_; }

  UINT32 mode = static_cast<UINT32>(ToggleMode::OnOff);
  bool on = false;
  OPTIONAL_GUID positionImage[kPositionPictures] = {};
  EFI_GUID positionFile[kPositionPictures];
  UINT16 positionIndex[kPositionPictures] = {};

 protected:
  ~CToggleSwitch() override;

 private:
  bool HasTexts() const { return mode != static_cast<UINT32>(ToggleMode::NoTexts); }
  // Texts come once, from whichever needs them first: the attributes or the first value.
  void MakeTexts(bool capitals);
  void ShowByGuid(UINT32 slot);
  void ShowByFile(UINT32 fileSlot, UINT32 indexSlot);
  [[nodiscard]] bool ReportHover(WidgetEventCode code, UINT32 eventValue);

  NodeRef switchNode_;
  CTextLabel* left_ = nullptr;
  CTextLabel* right_ = nullptr;
  const CHAR16* leftText_ = nullptr;
  const CHAR16* rightText_ = nullptr;
  CWidgetAction* action_ = nullptr;
};
