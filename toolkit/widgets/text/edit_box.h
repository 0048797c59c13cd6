#pragma once
// The edit box (type 1006): a one-line field for a number or a text. It takes only what the
// value type allows, checks length, range and step when the edit is committed, reports a
// wrong number with the message dialog and shows the last committed value again, and hands
// the new value to the handler. A masked text (passwords) shows one '*' per character and
// offers each typed character to the handler first.

#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/base/value_types.h"

// The first typed character replaces the value, and leaving the field commits.
inline constexpr Attr kAttrEditReplaceMode = static_cast<Attr>(355);
// The item kind whose masked field hands its text over on Enter.
inline constexpr UINT32 kMaskedHandOverItemKind = 0x1003A;

class CEditBox : public CControl {
 public:
  static constexpr CHAR16 kMaskCharacter = u'*';

  explicit CEditBox(CRenderNode* parent);

  void OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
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
  const CHAR16* ValueText() const { return valueText_; }
  const CHAR16* EditText() const { return editText_; }
  UINT16 Length() const { return length_; }
  UINT16 MinimumLength() const { return minimumLength_; }
  UINT16 MaximumLength() const { return maximumLength_; }
  bool IsDirty() const { return dirty_; }
  bool replaceMode = false;

 protected:
  ~CEditBox() override;

 private:
  bool IsMasked() const { return valueType == VALUE_TYPE::Masked; }
  bool IsText() const { return valueType == VALUE_TYPE::String || IsMasked(); }
  // The field is full at its maximum length, or at the room its buffer was made with.
  bool IsFull() const { return length_ >= maximumLength_ || length_ >= editCapacity_; }
  bool ReadRange(NUMERIC_RANGE* range) const;
  void FreeTexts();
  // The edit text goes back to the committed value, cut to the field.
  void RevertToValue();
  void ShowEditText();
  void EndKey();
  // The handler with a code and value; false when the handler has rebuilt the page away.
  [[nodiscard]] bool Tell(const WIDGET_EVENT& event, void* eventValue);
  [[nodiscard]] bool Commit(bool* handled = nullptr);
  [[nodiscard]] bool CommitNumber();
  [[nodiscard]] bool CommitValue();
  [[nodiscard]] bool ShowRangeError();
  [[nodiscard]] bool StepNumber(UINT32 action);
  // A typed character; answers handled, and clears `alive` when the widget is gone.
  bool TypeCharacter(UINT32 action, bool* alive);
  void StoreTyped(CHAR16 character);
  void FormatIntoFields(UINT64 number);

  CHAR16* valueText_ = nullptr;
  CHAR16* editText_ = nullptr;
  CHAR16* maskText_ = nullptr;
  UINT16 length_ = 0;
  UINT16 minimumLength_ = 0;
  UINT16 maximumLength_ = 0;
  UINT16 editCapacity_ = 0;
  UINT8 displayFlag_ = 0;
  bool dirty_ = false;
  CTextLabel* label_ = nullptr;
};
