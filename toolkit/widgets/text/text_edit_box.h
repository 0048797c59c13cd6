#pragma once
// The text edit box (type 1014): a multi-line field with a caret moved by character and by
// line. Characters are inserted up to the maximum length of the data record, a text that
// would need more than nine lines is refused with a warning, and the edited text reaches the
// value buffer when the box loses the focus. A click places the caret and shows the on-screen
// keyboard. It reports no event of its own: the page reads the value buffer.

#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"

class CTextEditBox : public CControl {
 public:
  static constexpr UINT32 kMaxLines = 9;

  explicit CTextEditBox(CRenderNode* parent);

  void OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override {
    OnPointerOverStyled(x, y, flags, hit);
  }
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override {
    OnPointerLeaveStyled(x, y, flags, hit);
  }
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValueType(VALUE_TYPE type) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetState(WIDGET_STATE newState) override { SetStateStyled(newState); }
  CRenderNode* GetContentNode() override { return label_->GetNode(); }
  void UpdateStateStyle() override;

  CTextLabel* Label() const { return label_; }
  const CHAR16* EditText() const { return edit_; }
  UINT16 Length() const { return length_; }
  UINT16 Caret() const { return caret_; }
  UINT16 MinimumLength() const { return minimumLength_; }
  UINT16 MaximumLength() const { return maximumLength_; }

 protected:
  ~CTextEditBox() override;

 private:
  void FreeBuffers();
  // Shows the edit text with the caret and lays it out at once; answers its line count.
  UINT32 ShowEdit();
  void MoveCaretVertically(bool up);
  // The width of the caret's line up to the caret, in the label's face and size.
  float CaretX(UINT16 line) const;
  UINT16 CaretLine() const;

  CHAR16* shown_ = nullptr;
  CHAR16* edit_ = nullptr;
  CHAR16* backup_ = nullptr;
  UINT16 capacity_ = 0;  // characters the buffers hold, without the terminator
  UINT16 length_ = 0;
  UINT16 minimumLength_ = 0;
  UINT16 maximumLength_ = 0;
  UINT8 displayFlag_ = 0;
  UINT16 caret_ = 0;
  CTextLabel* label_ = nullptr;
};
