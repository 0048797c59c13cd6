#pragma once
// A list row that shows its value as text, with an optional icon beside the text and an
// optional marker at its right edge that lights up under the pointer. A click on the marker
// strip or Delete reports the primary action; a double click elsewhere, F4 or the row's
// action report the secondary one. Its look follows its state, the pointer and the focus.

#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"

class CIconValueItem : public CControl {
 public:
  explicit CIconValueItem(CRenderNode* parent);

  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnDoubleClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override { OnFocusStyled(); }
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void UpdateHighlight() override { UpdateHighlightStyled(); }
  void RunAction() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetState(WIDGET_STATE newState) override { SetStateStyled(newState); }
  CRenderNode* GetContentNode() override { return text_.Get(); }
  void UpdateStateStyle() override;

  // Reports the secondary action.
  void RaiseActivate();

  CTextLabel* Label() const { return label_; }
  CRenderNode* LabelNode() const { return labelNode_.Get(); }
  CRenderNode* IconNode() const { return icon_.Get(); }
  CRenderNode* MarkerNode() const { return marker_.Get(); }
  bool MarkerHot() const { return markerHot_; }

  INT32 iconSide = 0;  // 1 icon left of the text, 2 right of it, else no icon layout
  INT32 layoutWidth = 200;
  UINT32 focusedTextBackground = 0;
  UINT32 normalTextBackground = 0;

 protected:
  ~CIconValueItem() override;

 private:
  enum class Action : UINT32 { Primary = kActivateClick, Secondary = kActivateSecondary };
  void Raise(Action action);
  bool InMarkerStrip(INT32 x, INT32 y) const;
  bool OverMarker(INT32 x, INT32 y) const;
  void PlaceMarker();
  void ShowExtraPicture(UINT32 n);
  void ShowTextNodePicture(Look look, UINT32 fallbackBackground);
  void ApplyOwnAttribute(const LAYOUT_ATTRIBUTE& attribute);

  CHAR16* valueText_ = nullptr;
  CTextLabel* label_ = nullptr;
  NodeRef labelNode_;
  NodeRef text_;
  NodeRef icon_;
  NodeRef marker_;
  UINT8 textAlpha_ = 255;
  UINT16 markerIndex_ = 0;
  UINT16 hotMarkerIndex_ = 0;
  bool hasMarker_ = false;
  bool markerHot_ = false;
};
