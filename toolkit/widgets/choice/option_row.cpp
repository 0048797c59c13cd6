/*
 * Builds list rows that run one counted action with a stored index, whether a click, the list or a
 * key chooses them. The option row itself only restyles on focus. The choice row points the action
 * at its own Activate, so every way of choosing it ends in the same report.
 */
#include "toolkit/widgets/choice/option_row.h"

const CHAR16 kOptionRowTag[] = u"COptionRow";

namespace {

constexpr INT32 kLabelRightInset = 10;
constexpr UINT32 kRowTextColor = 0xFFFFFFFF;

}  // namespace

COptionRow::COptionRow(CRenderNode* parent, INT32 width) : CValueLabel(parent) {
  SetTag(kOptionRowTag);
  CRenderNode* node = Node();
  node->SetX(0);
  node->SetY(0);
  node->SetWidth(width);
  node->SetHeight(0);
  FrameNode()->SetMarginX(0);
  FrameNode()->SetMarginY(0);
  Label()->breakAtWords = false;
  Label()->rightInset = kLabelRightInset;
  LabelNode()->SetForegroundColor(kRowTextColor);
  // The rows' white is their normal look too, so that a style pass keeps it unless the list
  // gives row colours.
  colors[LookIndex(Look::Normal)].foreground = kRowTextColor;
  node->SetContentDirty(false);
  node->SetHitTestable(true);
  node->SetSelectable(true);
}

COptionRow::~COptionRow() { ReleaseAction(action_); }

void COptionRow::OnFocus() {
  focused = true;
  UpdateStateStyle();
}

void COptionRow::OnBlur() { OnBlurStyled(); }

void COptionRow::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CValueLabel::ApplyAttributes(first);
  // The constructor leaves the height at 0; from here on the label's height follows its text, at
  // the parent's width.
  LabelNode()->SetAutoHeight(true);
  if (CRenderNode* parent = Node()->GetParent()) LabelNode()->SetWidth(parent->GetWidth());
}

CWidgetAction* COptionRow::SetAction(CWidgetAction* action, UINT32 index) {
  // The new reference comes before the old release: setting the same action again could otherwise
  // destroy it in between.
  if (action != nullptr) action->AddRef();
  ReleaseAction(action_);
  action_ = action;
  index_ = index;
  return action;
}

CChoiceRow::CChoiceRow(CRenderNode* parent) : COptionRow(parent, parent != nullptr ? parent->GetWidth() : 0) {
  CWidgetAction* action = new CMemberAction<CChoiceRow, &CChoiceRow::Activate>(this);
  SetAction(action, 0);
  // SetAction took its own reference, so dropping the creator's leaves the row as the only holder.
  action->Release();
}

bool CChoiceRow::OnKey(UINT32 action) {
  if (action == ActionNextField) return false;
  if (action == ActionSelect) {
    RunAction();
    return true;
  }
  return CControl::OnKey(action);
}

void CChoiceRow::OnFocus() {
  focused = true;
  // The control's own focus step (the reports a choice row makes), not the option row's, which
  // only restyles.
  CControl::OnFocus();  // NOLINT(bugprone-parent-virtual-call)
  UpdateStateStyle();
}

bool CChoiceRow::Activate(UINT32 unused) {
  // A row that is not interactive reports nothing but still answers true.
  if (!IsInteractive()) return true;
  return Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), nullptr);
}
