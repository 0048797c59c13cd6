#pragma once
// A row of an option list: a value label that runs its action when chosen, by a click in any
// state or by the list's keys. The choice row (type 1013) is the same row on its own: Enter
// activates it and Tab leaves it.

#include "toolkit/widgets/buttons/widget_action.h"
#include "toolkit/widgets/text/value_label.h"

extern const CHAR16 kOptionRowTag[];

class COptionRow : public CValueLabel {
 public:
  COptionRow(CRenderNode* parent, INT32 width);

  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override { RunAction(); }
  // The row shows the focused look only: it is not recorded as the focused widget.
  void OnFocus() override;
  void OnBlur() override;
  void RunAction() override { static_cast<void>(Choose()); }
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  CRenderNode* GetContentNode() override { return nullptr; }

  // Keeps the action (one reference) and the index it runs with.
  CWidgetAction* SetAction(CWidgetAction* action, UINT32 index);
  // Runs the action; false when the action's target is gone.
  [[nodiscard]] bool Choose() { return RunWidgetAction(action_, index_); }
  UINT32 Index() const { return index_; }

 protected:
  ~COptionRow() override;

 private:
  CWidgetAction* action_ = nullptr;
  UINT32 index_ = 0;
};

class CChoiceRow : public COptionRow {
 public:
  explicit CChoiceRow(CRenderNode* parent);

  bool OnKey(UINT32 action) override;
  void OnFocus() override;

 private:
  // Activated, with no value, from an interactive row.
  [[nodiscard]] bool Activate(UINT32 unused);
};
