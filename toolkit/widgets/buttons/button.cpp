#include "toolkit/widgets/buttons/button.h"

#include "toolkit/widgets/base/value_text.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/text/widget_label.h"

namespace {

constexpr UINT32 kTextColor = 0xFF404040;
// A highlighted button that is not focused shows its focused background faintly.
constexpr UINT32 kHighlightAlpha = 0x14;
constexpr INT32 kIconGap = 5;
constexpr INT32 kIconEdge = 2;
constexpr INT32 kIconRowExtra = 9;
constexpr INT32 kTallTextPadding = 4;

void SetIfDiffers(UINT32 colour, UINT32 current, bool applyZero, void (*apply)(CRenderNode*, UINT32),
                  CRenderNode* node) {
  if ((colour != 0 || applyZero) && colour != current) apply(node, colour);
}

void SetBackground(CRenderNode* node, UINT32 colour) { node->SetBackgroundColor(colour); }
void SetForeground(CRenderNode* node, UINT32 colour) { node->SetForegroundColor(colour); }

}  // namespace

CButton::CButton(CRenderNode* parent) : CControl(parent) {
  iconNode_ = new CRenderNode(FrameNode());
  textNode_ = new CRenderNode(FrameNode());
  label_ = MakeWidgetLabel(textNode_.Get(), 1);
  LabelNode()->SetForegroundColor(kTextColor);
  LabelNode()->SetAutoSize(true);
  LabelNode()->SetAutoHeight(true);
  Node()->SetSelectable(true);
  action_ = new CMemberAction<CButton, &CButton::RaiseActivate>(this);
  savedTextAlpha = textNode_->GetAlpha();
}

CButton::~CButton() {
  FreeMember(&text_);
  ReleaseAction(action_);
}

bool CButton::HasIcon() const {
  for (UINT32 i = 0; i < kExtraPictureCount; ++i) {
    if (pictures[kExtraPictureSlot + i].index != 0) return true;
  }
  return false;
}

bool CButton::ReportWith(WidgetEventCode code, UINT32 eventValue) {
  if (!IsInteractive()) return true;
  return Report(WIDGET_EVENT::Of(code), &eventValue);
}

void CButton::OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active || activateOnFocus) return;
  RunAction();
}

void CButton::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active || hover != 0) return;
  CControl::OnPointerOver(x, y, flags, hit);
  hover = 1;
  UpdateStateStyle();
  if (CRenderNode* parent = Node()->GetParent()) parent->PointerOver(x, y, flags, hit);
  if (reportHover) static_cast<void>(ReportWith(WidgetEventCode::PointerEntered, 0));
}

void CButton::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  CControl::OnPointerLeave(x, y, flags, hit);
  hover = 0;
  UpdateStateStyle();
  if (CRenderNode* parent = Node()->GetParent()) parent->PointerLeave(x, y, flags, hit);
  if (reportHover) static_cast<void>(ReportWith(WidgetEventCode::PointerLeft, 1));
}

bool CButton::OnKey(UINT32 action) { return OnKeyActivate(action); }

void CButton::OnFocus() {
  CControl::OnFocus();
  if (activateOnFocus) {
    if (state != WIDGET_STATE::Active) return UpdateStateStyle();
    RunAction();
    return;
  }
  if (!ReportWith(WidgetEventCode::FocusGained, 1)) return;
  UpdateStateStyle();
}

void CButton::OnBlur() {
  CControl::OnBlur();
  hover = 0;
  if (reportHover && !ReportWith(WidgetEventCode::PointerLeft, 1)) return;
  if (!ReportWith(WidgetEventCode::FocusLost, 0)) return;
  UpdateStateStyle();
}

void CButton::OnWidthChanged() {
  CElement::OnWidthChanged();
  textNode_->SetWidth(FrameNode()->GetWidth());
  CentreLoneIcon();
}

void CButton::OnHeightChanged() {
  CElement::OnHeightChanged();
  textNode_->SetHeight(FrameNode()->GetHeight());
  CentreLoneIcon();
}

void CButton::RunAction() {
  // The handler may rebuild the page; a button that is gone is not styled.
  if (!RunWidgetAction(action_, 0)) return;
  UpdateStateStyle();
}

bool CButton::RaiseActivate(UINT32 unused) {
  if (reportHover && !ReportWith(WidgetEventCode::PointerLeft, 1)) return false;
  if (eventHandler == nullptr || !IsItemData(itemData)) return true;
  if (!Node()->IsSelectable() && !activateUnselectable) return true;
  return Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), nullptr);
}

void CButton::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  CRenderNode* node = Node();
  CRenderNode* label = LabelNode();
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    switch (a->Id) {
      case Attr::TextAlignH:
        label->SetHorizontalAlign(a->U8());
        break;
      case Attr::TextAlignV:
        label->SetVerticalAlign(a->U8());
        break;
      case Attr::AutoHeight:
        if (a->Flag()) {
          label->SetAutoSize(false);
          textNode_->SetAutoHeight(true);
        }
        break;
      case Attr::AutoSize:
        label->SetAutoSize(a->Flag());
        break;
      case Attr::TextX:
        label->SetX(a->I32());
        break;
      case Attr::TextNodeAutoSize:
        textNode_->SetAutoSize(a->Flag());
        break;
      case Attr::IconSize:
        iconNode_->SetWidth(a->I32());
        iconNode_->SetHeight(a->I32());
        break;
      case Attr::TextWidth:
        textWidth = a->I32();
        node->SetWidth(textWidth);
        break;
      case Attr::IconLayout:
        iconLayout = static_cast<IconLayout>(a->U8());
        break;
      case Attr::ActivateOnFocus:
        activateOnFocus = a->Flag();
        break;
      case Attr::TextBgColor:
        textBackground = a->U32();
        break;
      case Attr::TextBgColorFocused:
        textBackgroundFocused = a->U32();
        break;
      case Attr::ActivateUnselectable:
        activateUnselectable = a->Flag();
        break;
      case Attr::ReportHover:
        reportHover = a->Flag();
        break;
      case Attr::TextWrap:
        if (a->Flag()) {
          label->SetAutoSize(false);
          label->SetAutoHeight(true);
        }
        break;
      default:
        break;
    }
  }
  auto has = [this](Look look) { return lookImage[LookIndex(look)].present || pictures[LookIndex(look)].index != 0; };
  hasPicture[LookIndex(Look::Focused)] = has(Look::Focused);
  hasPicture[LookIndex(Look::Greyed)] = has(Look::Greyed);
  hasPicture[LookIndex(Look::Hover)] = has(Look::Hover);
  hasPicture[LookIndex(Look::HoverFocused)] = has(Look::HoverFocused);
  ApplyControlFont(*this, label_);
  UINT32& normalBackground = colors[LookIndex(Look::Normal)].background;
  if (normalBackground == 0) normalBackground = node->GetBackgroundColor();
  if (textBackground == 0) textBackground = label->GetBackgroundColor();
  savedTextAlpha = textNode_->GetAlpha();
  label->SetHeight(node->GetHeight());
  label->SetWidth(node->GetWidth() - label->GetX());
  CentreLoneIcon();
}

void CButton::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  if (value == nullptr) return;
  FreeMember(&text_);
  FormatValueText(value, &text_, valueType, static_cast<UINT8>(DisplayFlag::Signed));
  if (text_ != nullptr) LayOutText(text_);
}

void CButton::SetText(const CHAR16* text) {
  CRenderNode* label = LabelNode();
  if (iconLayout == IconLayout::IconLeft || iconLayout == IconLayout::IconRight) {
    if (textNode_->IsAutoSize()) LayOutText(text);
    return;
  }
  if (!textNode_->IsAutoSize()) {
    label_->SetText(text);
    return;
  }
  label->SetWidth(textWidth);
  label_->SetText(text);
  textNode_->SetWidth(label->GetWidth());
  Node()->SetWidth(label->GetWidth());
}

void CButton::LayOutText(const CHAR16* text) {
  CRenderNode* node = Node();
  CRenderNode* label = LabelNode();
  CRenderNode* icon = iconNode_.Get();
  const bool withIcon = HasIcon();
  switch (iconLayout) {
    case IconLayout::IconAbove:
      label->SetWidth(textWidth);
      label_->SetText(text);
      if (!withIcon) return;
      node->SetWidth(textWidth);
      node->SetHeight(icon->GetHeight() + label->GetHeight());
      icon->SetX(textWidth / 2 - icon->GetWidth() / 2);
      icon->SetY(0);
      textNode_->SetX(0);
      textNode_->SetY(icon->GetHeight());
      textNode_->SetWidth(textWidth);
      textNode_->SetHeight(label->GetHeight());
      label->SetX(textWidth / 2 - label->GetWidth() / 2);
      label->SetY(0);
      return;
    case IconLayout::IconLeft:
    case IconLayout::IconRight:
      if (textNode_->IsAutoSize()) {
        label->SetWidth(textWidth);
        label_->SetText(text);
        if (!withIcon) return node->SetWidth(label->GetWidth());
        node->SetWidth(icon->GetWidth() + label->GetWidth() + kIconRowExtra);
      } else {
        const INT32 room = node->GetWidth() - kIconGap - icon->GetWidth();
        textNode_->SetWidth(room);
        label->SetWidth(room);
        label_->SetText(text);
        if (!withIcon) return node->SetWidth(label->GetWidth());
      }
      textNode_->SetWidth(label->GetWidth());
      PlaceBesideIcon();
      return;
    default:
      if (textNode_->IsAutoSize()) {
        label->SetWidth(textWidth);
        label_->SetText(text);
        textNode_->SetWidth(label->GetWidth());
        node->SetWidth(label->GetWidth());
        return;
      }
      label_->SetText(text);
      if (node->IsAutoHeight() && label->GetHeight() > node->GetHeight()) {
        textNode_->SetHeight(label->GetHeight() + kTallTextPadding);
        node->SetHeight(label->GetHeight() + kTallTextPadding);
      }
      return;
  }
}

// With no text to stand beside or above, the icon is the whole content: a scale's arrow or a
// list's page key shows it in the middle of the button, whatever place the layout names.
void CButton::CentreLoneIcon() {
  const CHAR16* shown = label_->Text();
  if (!HasIcon() || (shown != nullptr && shown[0] != 0)) return;
  CRenderNode* frame = FrameNode();
  CRenderNode* icon = iconNode_.Get();
  icon->SetX(frame->GetWidth() / 2 - icon->GetWidth() / 2);
  icon->SetY(frame->GetHeight() / 2 - icon->GetHeight() / 2);
}

void CButton::PlaceBesideIcon() {
  CRenderNode* node = Node();
  CRenderNode* label = LabelNode();
  CRenderNode* icon = iconNode_.Get();
  if (iconLayout == IconLayout::IconLeft) {
    icon->SetX(kIconEdge);
    textNode_->SetX(icon->GetWidth() + kIconGap);
  } else {
    textNode_->SetX(kIconEdge);
    icon->SetX(textNode_->GetWidth() + kIconGap);
  }
  label->SetY(node->GetHeight() / 2 - label->GetHeight() / 2);
  if (icon->GetHeight() < node->GetHeight()) icon->SetY(node->GetHeight() / 2 - icon->GetHeight() / 2);
}

void CButton::SetButtonHoverImage(UINTN size, const void* guid, UINT16 index) {
  SetHoverImage(size, guid, index);
  hasPicture[LookIndex(Look::Hover)] =
      lookImage[LookIndex(Look::Hover)].present || pictures[LookIndex(Look::Hover)].index != 0;
}

void CButton::SetButtonFocusImage(UINTN size, const void* guid, UINT16 index) {
  SetFocusImage(size, guid, index);
  hasPicture[LookIndex(Look::Focused)] =
      lookImage[LookIndex(Look::Focused)].present || pictures[LookIndex(Look::Focused)].index != 0;
}

void CButton::ApplyLookPicture(Look look, UINT32 background, bool applyZero) {
  const UINT32 i = LookIndex(look);
  const bool picture = look == Look::Normal ? (lookImage[i].present || pictures[i].index != 0) : hasPicture[i];
  if (picture) {
    textNode_->SetShowImage(true);
    if (lookImage[i].present) {
      textNode_->SetImageFromResource(lookImage[i].guid, 0);
    } else {
      textNode_->SetImageFromResource(pictures[i].file, pictures[i].index);
    }
    return;
  }
  if (look == Look::Normal) textNode_->SetShowImage(false);
  SetIfDiffers(background, Node()->GetBackgroundColor(), applyZero, SetBackground, Node());
}

void CButton::ApplyIcon(Look look) {
  if (iconLayout == IconLayout::TextOnly || static_cast<UINT32>(iconLayout) > 3) return;
  // The icons come in attribute order: normal, focused, hover, hover and focused, greyed.
  UINT32 n = 0;
  switch (look) {
    case Look::Normal:
      n = 0;
      break;
    case Look::Focused:
      n = 1;
      break;
    case Look::Hover:
      n = 2;
      break;
    case Look::HoverFocused:
      n = 3;
      break;
    case Look::Greyed:
      n = 4;
      break;
  }
  const PICTURE_SLOT& icon = pictures[kExtraPictureSlot + n];
  if (icon.index == 0) return;
  iconNode_->SetShowImage(true);
  iconNode_->SetImageFromResource(icon.file, icon.index);
}

void CButton::UpdateStateStyle() {
  CControl::UpdateStateStyle();
  CRenderNode* label = LabelNode();
  const UINT32 labelForeground = label->GetForegroundColor();
  const UINT32 labelBackground = label->GetBackgroundColor();
  Look look = Look::Normal;
  UINT32 text = 0;
  UINT32 textBack = textBackground;
  bool textBackZero = true;
  bool highlightOnly = false;
  if (state == WIDGET_STATE::Greyed || forcedGreyed) {
    look = Look::Greyed;
    ApplyLookPicture(look, colors[LookIndex(look)].background, false);
    text = colors[LookIndex(look)].foreground;
    textBackZero = false;
    textBack = 0;
  } else if (hover != 0 && !focused) {
    look = Look::Hover;
    ApplyLookPicture(look, colors[LookIndex(look)].background, false);
    text = colors[LookIndex(look)].foreground;
  } else if (hover != 0) {
    look = Look::HoverFocused;
    ApplyLookPicture(look, colors[LookIndex(look)].background, false);
    text = colors[LookIndex(look)].foreground;
    textBack = textBackgroundFocused;
    textBackZero = false;
  } else if (focused || highlighted) {
    look = Look::Focused;
    UINT32 background = colors[LookIndex(look)].background;
    highlightOnly = !focused;
    if (highlightOnly) background = (background & 0x00FFFFFF) | (kHighlightAlpha << 24);
    ApplyLookPicture(look, background, false);
    text = focused ? colors[LookIndex(look)].foreground : buttonTextColor;
    textBack = textBackgroundFocused;
    textBackZero = false;
  } else {
    ApplyLookPicture(look, colors[LookIndex(look)].background, true);
    text = colors[LookIndex(look)].foreground;
  }
  if (highlightOnly) {
    if (text != 0) label->SetForegroundColor(text);
  } else {
    SetIfDiffers(text, labelForeground, false, SetForeground, label);
  }
  if (look != Look::Greyed) SetIfDiffers(textBack, labelBackground, textBackZero, SetBackground, label);
  if (!highlightOnly && textNode_->GetAlpha() != savedTextAlpha)
    textNode_->SetAlpha(static_cast<UINT8>(savedTextAlpha));
  ApplyIcon(look);
}
