#pragma once
// The option list (type 1004): one row per option of a one-of question in a scrolling
// black list with a white frame. Keys move a highlighted row; Enter, a click on a row, '+'
// and '-' choose, and the choice reaches the handler as Activated with the option index, or,
// inside a dialog's own loop, ends that loop with the index in the popup flags.

#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/choice/option_row.h"

class CListLayout;
class CScrollViewport;

// The rows' colours, by attribute: text and background of the normal, focused, hover and
// hover-and-focused looks.
inline constexpr UINT32 kRowColorCount = 8;

class COptionList : public CControl {
 public:
  static constexpr INT32 kMaxRowsPerPage = 10;

  explicit COptionList(CRenderNode* parent);

  void OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override {}
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetDataRecord(DATA_RECORD* record) override;
  CRenderNode* GetContentNode() override { return content_.Get(); }

  // Takes a list or row colour attribute; false for any other id. The drop-down passes its
  // own list's colours through this.
  bool ApplyListColor(const LAYOUT_ATTRIBUTE& attribute);
  // The value's row takes the highlight (when the value names a row).
  void HighlightValueRow();
  // A row's action: the choice of the option at the index. False when the list is gone.
  [[nodiscard]] bool OnRowChosen(UINT32 index);

  INT32 ValueIndex() const { return valueIndex_; }
  INT32 Highlight() const { return highlight_; }
  INT32 RowsPerPage() const { return rowsPerPage_; }
  INT32 OptionCount() const { return optionCount_; }
  COptionRow* Row(INT32 index) const;
  const OPTION_LIST_RECORD* Options() const;
  bool cancelOnOutsideClick = false;
  UINT32 rowColors[kRowColorCount] = {};

 protected:
  ~COptionList() override;

 private:
  void ShowFocusOnFrame();
  COptionRow* TakeRow(CRenderNode*& reuse, INT32 index);
  void StyleNewRow(COptionRow* row);
  void ShowOptionText(COptionRow* row, const OPTION_ENTRY& entry);
  void MoveHighlight(INT32 to);
  bool IsAboveFrame(COptionRow* row) const;
  bool IsBelowFrame(COptionRow* row) const;
  void ScrollRowIntoView(COptionRow* row, UINT32 mode);
  bool PageUp();
  bool PageDown();
  // '+' and '-': the next or previous option is chosen at once. False when the list is gone.
  [[nodiscard]] bool Step(bool forward);

  INT32 valueIndex_ = 0;
  INT32 highlight_ = 0;
  INT32 rowsPerPage_ = kMaxRowsPerPage;
  INT32 optionCount_ = 0;
  bool hiddenOption_ = false;
  // The page gave the frame a focused colour.
  bool focusedFrame_ = false;
  NodeRef content_;
  CScrollViewport* viewport_ = nullptr;
  COptionRow** rows_ = nullptr;
};
