#pragma once
// The value label (type 1001): the bound value as a line or block of text that sizes itself
// to the text, takes its text and background colours from the look, and reports a click.
// The option list's rows are value labels too.

#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"

class CValueLabel : public CControl {
 public:
  explicit CValueLabel(CRenderNode* parent);

  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetState(WIDGET_STATE newState) override;
  CRenderNode* GetContentNode() override;
  void UpdateStateStyle() override;

  CTextLabel* Label() const { return label_; }
  CRenderNode* LabelNode() const { return label_ != nullptr ? label_->GetNode() : nullptr; }
  const CHAR16* ValueText() const { return valueText_; }

 protected:
  ~CValueLabel() override;
  // Shows a text the caller keeps and sizes the widget to it, as a new value does.
  void ShowText(const CHAR16* text);

  CHAR16* valueText_ = nullptr;
  UINT16 textLength_ = 0;
  UINT16 minimumHeight_ = 0;

 private:
  CTextLabel* label_ = nullptr;
};
