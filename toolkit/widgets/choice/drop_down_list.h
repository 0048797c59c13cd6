#pragma once
// The drop-down list (type 1008): the current option's text with a drop button at its right.
// Enter, a click or the button opens an option list below it, or above it when the list
// would leave its region; a choice closes the list and reports Activated with the option
// index. '+' and '-' change the option without opening the list. A three-option question
// whose third text is a status marker shows a plain coloured status text instead.

#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"

class CButton;
class COptionList;

class CDropDownList : public CControl {
 public:
  explicit CDropDownList(CRenderNode* parent);

  void OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  // The button's and the list's notices stay inside the drop-down.
  void OnEvent(UINT32 code) override {}
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValueType(VALUE_TYPE type) override;
  void SetDataKind(DataKind kind) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetState(WIDGET_STATE newState) override;
  void SetDataRecord(DATA_RECORD* record) override;
  CRenderNode* GetContentNode() override { return label_->GetNode(); }
  void UpdateStateStyle() override;

  void OpenList();
  void CloseList();
  bool IsOpen() const { return open_; }
  bool IsStatusMode() const { return statusMode_; }
  CTextLabel* Label() const { return label_; }
  CButton* DropButton() const { return button_; }
  COptionList* List() const { return list_; }
  const CHAR16* ShownText() const { return shownText_; }

  bool mayOpenUpwards = true;

 protected:
  ~CDropDownList() override;

 private:
  static void OnButtonEvent(void* item, const WIDGET_EVENT* event, void* eventValue);
  static void OnListEvent(void* item, const WIDGET_EVENT* event, void* eventValue);
  CRenderNode* OwnedAncestor(UINT32 skip) const;
  void ShowStatus(const CHAR16* markerText, UINT32 length, UINT32 colour);
  void LeaveStatus();
  void ShowMarkup(const CHAR16* text);

  CTextLabel* label_ = nullptr;
  CButton* button_ = nullptr;
  COptionList* list_ = nullptr;
  CHAR16* shownText_ = nullptr;
  bool open_ = false;
  bool statusMode_ = false;
  // The page's normal, focused, greyed and hover text colours, for leaving status mode.
  UINT32 savedText_[4] = {};
};
