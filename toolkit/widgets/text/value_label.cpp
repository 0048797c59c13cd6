#include "toolkit/widgets/text/value_label.h"

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "toolkit/widgets/base/value_text.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/text/widget_label.h"

namespace {

constexpr INT32 kLabelWidth = 300;
constexpr UINT32 kTextColor = 0xFF404040;

}  // namespace

CValueLabel::CValueLabel(CRenderNode* parent) : CControl(parent) {
  label_ = MakeWidgetLabel(FrameNode(), 0);
  CRenderNode* node = LabelNode();
  node->SetAutoHeight(true);
  node->SetWidth(kLabelWidth);
  node->SetForegroundColor(kTextColor);
  node->RequestLayout();
}

CValueLabel::~CValueLabel() { FreeMember(&valueText_); }

void CValueLabel::OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  UpdateStateStyle();
  static_cast<void>(Report(WIDGET_EVENT::Of(WidgetEventCode::ValueLabelClicked), nullptr));
}

void CValueLabel::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OnPointerOverStyled(x, y, flags, hit);
}

void CValueLabel::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OnPointerLeaveStyled(x, y, flags, hit);
}

void CValueLabel::OnFocus() { OnFocusStyled(); }
void CValueLabel::OnBlur() { OnBlurStyled(); }

void CValueLabel::OnWidthChanged() {
  CRenderNode* label = LabelNode();
  OnWidthChangedInner(label != nullptr && !label->IsAutoWidth() ? label : nullptr);
}

void CValueLabel::OnHeightChanged() {
  CRenderNode* label = LabelNode();
  OnHeightChangedInner(label != nullptr && !label->IsAutoHeight() ? label : nullptr);
}

void CValueLabel::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    switch (a->Id) {
      case Attr::TextAlignH:
        label_->horizontalMode = a->U8();
        break;
      case Attr::TextAlignV:
        label_->verticalMode = a->U8();
        break;
      case Attr::LabelMinHeight:
        minimumHeight_ = a->U16();
        break;
      default:
        break;
    }
  }
  CRenderNode* node = Node();
  CRenderNode* label = LabelNode();
  if (fontSize != 0) label_->fontSize = fontSize;
  if (fontGuid.present) label_->fontGuid = &fontGuid.guid;
  UINT32& normalBackground = colors[LookIndex(Look::Normal)].background;
  if (normalBackground != 0) {
    label->SetBackgroundColor(normalBackground);
  } else {
    normalBackground = node->GetBackgroundColor();
  }
  label->SetAutoHeight(node->IsAutoHeight());
  label->SetAutoWidth(node->IsAutoWidth());
  if (!label->IsAutoHeight()) minimumHeight_ = static_cast<UINT16>(node->GetHeight());
  label->RequestLayout();
}

void CValueLabel::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  if (value == nullptr) return;
  FreeMember(&valueText_);
  FormatValueText(value, &valueText_, valueType, static_cast<UINT8>(DisplayFlag::Signed));
  ShowText(valueText_);
}

void CValueLabel::ShowText(const CHAR16* text) {
  CRenderNode* node = Node();
  CRenderNode* label = LabelNode();
  if (text == nullptr || node == nullptr || label == nullptr) return;
  textLength_ = static_cast<UINT16>(StringLength(text));
  if (textLength_ != 0 && minimumHeight_ != 0) {
    if (!label->IsAutoHeight()) label->SetHeight(minimumHeight_);
    node->SetHeight(minimumHeight_);
  }
  // The label keeps its own copy; an empty value shows nothing rather than the last text.
  label_->SetText(text);
  if (label->IsAutoHeight()) {
    const INT32 height = label->GetHeight() + 2 * frameInsetY;
    node->SetHeight(textLength_ == 0 ? 0 : (label->GetHeight() > minimumHeight_ ? height : minimumHeight_));
  }
  if (label->IsAutoWidth()) node->SetWidth(textLength_ == 0 ? 0 : label->GetWidth() + 2 * frameInsetX);
}

void CValueLabel::SetState(WIDGET_STATE newState) { SetStateShowStyled(newState); }

CRenderNode* CValueLabel::GetContentNode() { return LabelNode(); }

void CValueLabel::UpdateStateStyle() {
  CRenderNode* node = Node();
  CRenderNode* label = LabelNode();
  if (node == nullptr || label == nullptr) return;
  const Look look = CurrentLook();
  const LOOK_COLORS& lookColors = colors[LookIndex(look)];
  if (lookColors.foreground != 0 && lookColors.foreground != label->GetForegroundColor()) {
    label->SetForegroundColor(lookColors.foreground);
  }
  const bool applyZero = look == Look::Normal;
  if ((lookColors.background != 0 || applyZero) && lookColors.background != node->GetBackgroundColor()) {
    node->SetBackgroundColor(lookColors.background);
  }
}
