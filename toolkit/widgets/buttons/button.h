#pragma once
// The push button (type 1002): a text with an optional picture per look and an optional icon
// beside or above it. A click or Enter activates it and reports Activated; pages may make it
// act on focus (tab rows) or report the pointer entering and leaving.

#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/buttons/widget_action.h"

enum class IconLayout : UINT32 { TextOnly = 0, IconLeft = 1, IconRight = 2, IconAbove = 3 };

class CButton : public CControl {
 public:
  explicit CButton(CRenderNode* parent);

  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void UpdateHighlight() override { UpdateHighlightStyled(); }
  void RunAction() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetState(WIDGET_STATE newState) override { SetStateStyled(newState); }
  CRenderNode* GetContentNode() override { return textNode_.Get(); }
  void UpdateStateStyle() override;

  // Shows a text that the caller keeps (the pickers' buttons).
  void SetText(const CHAR16* text);
  void SetButtonHoverImage(UINTN size, const void* guid, UINT16 index);
  void SetButtonFocusImage(UINTN size, const void* guid, UINT16 index);
  // The action's work: PointerLeft first when hover reports are asked for, then Activated.
  [[nodiscard]] bool RaiseActivate(UINT32 unused);

  CTextLabel* Label() const { return label_; }
  CRenderNode* LabelNode() const { return label_->GetNode(); }
  CRenderNode* TextNode() const { return textNode_.Get(); }
  CRenderNode* IconNode() const { return iconNode_.Get(); }
  const CHAR16* ButtonText() const { return text_; }

  IconLayout iconLayout = IconLayout::TextOnly;
  INT32 textWidth = 200;
  bool activateOnFocus = false;
  UINT32 textBackground = 0;
  UINT32 textBackgroundFocused = 0;
  UINT16 savedTextAlpha = 255;
  bool activateUnselectable = false;
  bool reportHover = false;

 protected:
  ~CButton() override;

 private:
  bool HasIcon() const;
  void LayOutText(const CHAR16* text);
  void PlaceBesideIcon();
  void CentreLoneIcon();
  void ApplyLookPicture(Look look, UINT32 background, bool applyZero);
  void ApplyIcon(Look look);
  // Reports to an interactive button's handler with a 32-bit value; false when it is gone.
  [[nodiscard]] bool ReportWith(WidgetEventCode code, UINT32 eventValue);

  CHAR16* text_ = nullptr;
  CTextLabel* label_ = nullptr;
  NodeRef textNode_;
  NodeRef iconNode_;
  CWidgetAction* action_ = nullptr;
};
