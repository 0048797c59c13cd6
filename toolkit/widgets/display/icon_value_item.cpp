#include "toolkit/widgets/display/icon_value_item.h"

#include <new>

#include "engine/core/util/memory.h"
#include "platform/protocols/key_code.h"
#include "toolkit/widgets/base/value_text.h"
#include "toolkit/widgets/base/widget_host.h"

namespace {

constexpr INT32 kMarkerStrip = 23;  // the right-hand strip whose click is the primary action
constexpr INT32 kMarkerSize = 10;
constexpr INT32 kIconGap = 5;
constexpr INT32 kIconMargin = 2;
constexpr UINT8 kHighlightedTextAlpha = 100;
constexpr UINT32 kHighlightAlpha = 0x14;
// Extra pictures by number (1 to 5): the icon of the normal, focused, hover and greyed looks;
// the hover picture's resource file also holds the marker.
constexpr UINT32 kNormalIcon = 1;
constexpr UINT32 kFocusedIcon = 2;
constexpr UINT32 kHoverIcon = 3;
constexpr UINT32 kGreyedIcon = 5;

constexpr Attr kTextNodeAutoSize = Attr::TextNodeAutoSize;
constexpr Attr kMarkerIndex = static_cast<Attr>(604);
constexpr Attr kHotMarkerIndex = static_cast<Attr>(605);

CRenderNode* MakeChild(CRenderNode* parent) {
  return parent != nullptr ? new (std::nothrow) CRenderNode(parent) : nullptr;
}

void SetColorIfNew(CRenderNode* node, UINT32 color, void (CRenderNode::*set)(UINT32), UINT32 current) {
  if (node != nullptr && color != 0 && color != current) (node->*set)(color);
}

}  // namespace

CIconValueItem::CIconValueItem(CRenderNode* parent) : CControl(parent) {
  CRenderNode* frame = FrameNode();
  icon_ = MakeChild(frame);
  text_ = MakeChild(frame);
  marker_ = MakeChild(frame);
  if (CRenderNode* text = text_.Get()) {
    label_ = new (std::nothrow) CTextLabel(text);
    if (label_ != nullptr) {
      labelNode_ = label_->GetNode();
      label_->fontSize = ScaleY(20);
      label_->verticalMode = 1;
      if (CRenderNode* labelNode = labelNode_.Get()) {
        labelNode->SetForegroundColor(0xFF404040);
        labelNode->SetAutoSize(true);
        labelNode->SetAutoHeight(true);
      }
      label_->Release();
    }
    textAlpha_ = text->GetAlpha();
  }
  if (CRenderNode* icon = icon_.Get()) icon->SetShowImage(true);
  if (CRenderNode* marker = marker_.Get()) {
    marker->SetShowImage(true);
    marker->SetVisible(false);
  }
  if (CRenderNode* node = Node()) node->SetSelectable(true);
}

CIconValueItem::~CIconValueItem() { FreeMember(&valueText_); }

void CIconValueItem::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* attribute = first; attribute != nullptr; attribute = attribute->Next) {
    ApplyOwnAttribute(*attribute);
  }
  hasMarker_ = markerIndex_ != 0 && hotMarkerIndex_ != 0;
  const auto present = [&](Attr a, Attr b) {
    return FindAttribute(first, a) != nullptr || FindAttribute(first, b) != nullptr;
  };
  hasPicture[LookIndex(Look::Focused)] = present(Attr::ImageGuidFocused, Attr::ImageIndexFocused);
  hasPicture[LookIndex(Look::Hover)] = present(Attr::ImageGuidHover, Attr::ImageIndexHover);
  hasPicture[LookIndex(Look::HoverFocused)] = present(Attr::ImageGuidHoverFocused, Attr::ImageIndexHoverFocused);
  hasPicture[LookIndex(Look::Greyed)] = pictures[LookIndex(Look::Greyed)].index != 0;
  CRenderNode* node = Node();
  CRenderNode* labelNode = LabelNode();
  if (node == nullptr || labelNode == nullptr) return;
  if (fontGuid.present) label_->fontGuid = &fontGuid.guid;
  if (fontSize != 0) label_->fontSize = fontSize;
  LOOK_COLORS& normal = colors[LookIndex(Look::Normal)];
  if (normal.background == 0) normal.background = node->GetBackgroundColor();
  if (normalTextBackground == 0) normalTextBackground = labelNode->GetBackgroundColor();
  if (CRenderNode* text = text_.Get()) textAlpha_ = text->GetAlpha();
  labelNode->SetHeight(node->GetHeight());
  labelNode->SetWidth(node->GetWidth());
}

void CIconValueItem::ApplyOwnAttribute(const LAYOUT_ATTRIBUTE& attribute) {
  CRenderNode* labelNode = LabelNode();
  CRenderNode* text = text_.Get();
  switch (attribute.Id) {
    case Attr::TextAlignH:
      if (labelNode != nullptr) labelNode->SetHorizontalAlign(static_cast<INT32>(attribute.ByLength()));
      break;
    case Attr::TextAlignV:
      if (labelNode != nullptr) labelNode->SetVerticalAlign(attribute.I32());
      break;
    case Attr::AutoHeight:
      if (labelNode != nullptr) labelNode->SetAutoHeight(attribute.Flag());
      break;
    case Attr::AutoSize:
      if (labelNode != nullptr) labelNode->SetAutoSize(attribute.Flag());
      break;
    case Attr::TextX:
      if (labelNode != nullptr) labelNode->SetX(attribute.I32());
      break;
    case kTextNodeAutoSize:
      if (text != nullptr) text->SetAutoSize(attribute.Flag());
      break;
    case Attr::IconSize:
      if (CRenderNode* icon = icon_.Get()) {
        icon->SetWidth(attribute.I32());
        icon->SetHeight(attribute.I32());
      }
      break;
    case Attr::TextWidth:
      layoutWidth = attribute.I32();
      if (CRenderNode* node = Node()) node->SetWidth(layoutWidth);
      break;
    case Attr::IconLayout:
      iconSide = attribute.U8();
      break;
    case Attr::TextBgColorFocused:
      focusedTextBackground = attribute.U32();
      break;
    case kMarkerIndex:
      markerIndex_ = attribute.U16();
      break;
    case kHotMarkerIndex:
      hotMarkerIndex_ = attribute.U16();
      if (CRenderNode* marker = marker_.Get()) {
        marker->SetWidth(kMarkerSize);
        marker->SetHeight(kMarkerSize);
      }
      break;
    default:
      break;
  }
}

void CIconValueItem::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  if (buffer == nullptr) return;
  FreeMember(&valueText_);
  FormatValueText(value, &valueText_, valueType, static_cast<UINT8>(DisplayFlag::Signed));
  CRenderNode* node = Node();
  CRenderNode* text = text_.Get();
  CRenderNode* icon = icon_.Get();
  CRenderNode* labelNode = LabelNode();
  if (valueText_ == nullptr || node == nullptr || text == nullptr || icon == nullptr || labelNode == nullptr) return;
  if (!text->IsAutoSize()) {
    // The text shows whatever the layout, also beside an icon.
    label_->SetText(valueText_);
  } else {
    labelNode->SetWidth(layoutWidth);
    label_->SetText(valueText_);
    const bool iconPictures = pictures[kExtraPictureSlot].index != 0 || pictures[kExtraPictureSlot + 1].index != 0 ||
                              pictures[kExtraPictureSlot + 2].index != 0 || pictures[kExtraPictureSlot + 4].index != 0;
    if ((iconSide == 1 || iconSide == 2) && iconPictures) {
      node->SetWidth(labelNode->GetWidth() + 9 + icon->GetWidth());
      text->SetWidth(labelNode->GetWidth());
      if (iconSide == 1) {
        icon->SetX(kIconMargin);
        text->SetX(icon->GetWidth() + kIconGap);
      } else {
        text->SetX(kIconMargin);
        icon->SetX(text->GetWidth() + kIconGap);
      }
      labelNode->SetY(node->GetHeight() / 2 - labelNode->GetHeight() / 2);
      if (icon->GetHeight() < node->GetHeight()) icon->SetY(node->GetHeight() / 2 - icon->GetHeight() / 2);
    } else if (iconSide == 1 || iconSide == 2) {
      node->SetWidth(labelNode->GetWidth());
    } else {
      text->SetWidth(labelNode->GetWidth());
      node->SetWidth(labelNode->GetWidth());
    }
  }
  PlaceMarker();
}

void CIconValueItem::PlaceMarker() {
  CRenderNode* marker = marker_.Get();
  CRenderNode* frame = FrameNode();
  if (marker == nullptr || frame == nullptr) return;
  marker->SetX(frame->GetWidth() - 5 - marker->GetWidth());
  marker->SetY(frame->GetHeight() / 2 - marker->GetHeight() / 2);
}

void CIconValueItem::OnWidthChanged() {
  // As the button does: the frame and the content take the node's width.
  CElement::OnWidthChanged();
  CRenderNode* node = Node();
  if (CRenderNode* text = text_.Get(); text != nullptr && node != nullptr) text->SetWidth(node->GetWidth());
  PlaceMarker();
}

void CIconValueItem::OnHeightChanged() {
  CElement::OnHeightChanged();
  CRenderNode* frame = FrameNode();
  if (CRenderNode* text = text_.Get(); text != nullptr && frame != nullptr) text->SetHeight(frame->GetHeight());
  PlaceMarker();
}

bool CIconValueItem::InMarkerStrip(INT32 x, INT32 y) const {
  const CRenderNode* frame = FrameNode();
  if (frame == nullptr) return false;
  return x > frame->GetWidth() - kMarkerStrip && x <= frame->GetWidth() && y >= 1 && y <= frame->GetHeight();
}

bool CIconValueItem::OverMarker(INT32 x, INT32 y) const {
  const CRenderNode* frame = FrameNode();
  if (frame == nullptr) return false;
  const INT32 w = frame->GetWidth();
  const INT32 middle = frame->GetHeight() / 2;
  return x > w - 15 && x <= w - 5 && y > middle - 5 && y <= middle + 10;
}

void CIconValueItem::Raise(Action action) {
  if (!IsInteractive()) return;
  UINT32 code = static_cast<UINT32>(action);
  // The handler may rebuild the page; nothing of this row is touched afterwards.
  (void)Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), &code);
}

void CIconValueItem::RaiseActivate() { Raise(Action::Secondary); }

void CIconValueItem::OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  if (InMarkerStrip(x, y)) Raise(Action::Primary);
}

void CIconValueItem::OnDoubleClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  NodeHold hold(Node());
  if (!InMarkerStrip(x, y)) {
    UINT32 code = kActivateSecondary;
    if (IsInteractive() && !Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), &code)) return;
  }
  UpdateStateStyle();
}

void CIconValueItem::RunAction() {
  NodeHold hold(Node());
  UINT32 code = kActivateSecondary;
  if (IsInteractive() && !Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), &code)) return;
  UpdateStateStyle();
}

bool CIconValueItem::OnKey(UINT32 action) {
  if (action == ActionSelect) return true;
  const UINT16 scan = GetKeyScanCode();
  if (scan == scan_code::kF4) {
    RaiseActivate();
    return true;
  }
  if (scan == scan_code::kDelete) {
    Raise(Action::Primary);
    return true;
  }
  return CControl::OnKey(action);
}

void CIconValueItem::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  const bool over = OverMarker(x, y);
  const bool changed = over != markerHot_;
  markerHot_ = over;
  if (!changed && hover != 0) return;
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  CControl::OnPointerOver(x, y, flags, hit);
  UpdateStateStyle();
  if (CRenderNode* parent = node->GetParent()) parent->PointerOver(x, y, flags, hit);
}

void CIconValueItem::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  CControl::OnPointerLeave(x, y, flags, hit);
  markerHot_ = false;
  UpdateStateStyle();
  if (CRenderNode* parent = node->GetParent()) parent->PointerLeave(x, y, flags, hit);
}

void CIconValueItem::OnBlur() {
  CControl::OnBlur();
  markerHot_ = false;
  UpdateStateStyle();
}

void CIconValueItem::ShowExtraPicture(UINT32 n) {
  CRenderNode* icon = icon_.Get();
  if (icon == nullptr || (iconSide != 1 && iconSide != 2)) return;
  const PICTURE_SLOT& picture = pictures[kExtraPictureSlot + n - 1];
  if (picture.index != 0) icon->SetImageFromResource(picture.file, picture.index);
}

// The look's picture on the text node, else the widget's background in the look's colour.
void CIconValueItem::ShowTextNodePicture(Look look, UINT32 background) {
  CRenderNode* node = Node();
  CRenderNode* text = text_.Get();
  if (node == nullptr || text == nullptr) return;
  const OPTIONAL_GUID& alone = lookImage[LookIndex(look)];
  const PICTURE_SLOT& picture = pictures[LookIndex(look)];
  const bool hasOne = look == Look::Normal ? alone.present || picture.index != 0 : hasPicture[LookIndex(look)];
  if (hasOne && (alone.present || picture.index != 0)) {
    text->SetShowImage(true);
    if (alone.present) {
      text->SetImageFromResource(alone.guid, 0);
    } else {
      text->SetImageFromResource(picture.file, picture.index);
    }
    return;
  }
  if (look == Look::Normal) {
    text->SetShowImage(false);
    if (background != node->GetBackgroundColor()) node->SetBackgroundColor(background);
    return;
  }
  SetColorIfNew(node, background, &CRenderNode::SetBackgroundColor, node->GetBackgroundColor());
}

void CIconValueItem::UpdateStateStyle() {
  CControl::UpdateStateStyle();
  CRenderNode* text = text_.Get();
  CRenderNode* labelNode = LabelNode();
  CRenderNode* marker = marker_.Get();
  if (text == nullptr || labelNode == nullptr) return;
  Look look;
  if (state == WIDGET_STATE::Greyed) {
    look = Look::Greyed;
  } else if (hover == 1 && !focused) {
    look = Look::Hover;
  } else if (hover == 1) {
    look = Look::HoverFocused;
  } else if (focused || highlighted) {
    look = Look::Focused;
  } else {
    look = Look::Normal;
  }
  const LOOK_COLORS& c = colors[LookIndex(look)];
  const UINT32 labelColor = labelNode->GetForegroundColor();
  UINT32 background = c.background;
  UINT8 alpha = textAlpha_;
  bool showMarker = false;
  UINT32 iconPicture = kNormalIcon;
  switch (look) {
    case Look::Greyed:
      iconPicture = kGreyedIcon;
      break;
    case Look::Hover:
      labelNode->SetBackgroundColor(normalTextBackground);
      iconPicture = kHoverIcon;
      showMarker = true;
      break;
    case Look::HoverFocused:
      SetColorIfNew(labelNode, focusedTextBackground, &CRenderNode::SetBackgroundColor,
                    labelNode->GetBackgroundColor());
      iconPicture = kHoverIcon;
      showMarker = true;
      break;
    case Look::Focused:
      if (!focused) {
        background = (background & 0x00FFFFFF) | (kHighlightAlpha << 24);
        alpha = kHighlightedTextAlpha;
      }
      SetColorIfNew(labelNode, focusedTextBackground, &CRenderNode::SetBackgroundColor,
                    labelNode->GetBackgroundColor());
      iconPicture = kFocusedIcon;
      break;
    case Look::Normal:
      labelNode->SetBackgroundColor(normalTextBackground);
      break;
  }
  ShowTextNodePicture(look, background);
  if (text->GetAlpha() != alpha) text->SetAlpha(alpha);
  if (c.foreground != 0 && c.foreground != labelColor) {
    labelNode->SetForegroundColor(c.foreground);
    labelNode->RequestLayout();
  }
  ShowExtraPicture(iconPicture);
  if (marker == nullptr || look == Look::Greyed) return;
  if (showMarker && hasMarker_) {
    marker->SetImageFromResource(pictures[kExtraPictureSlot + kHoverIcon - 1].file,
                                 markerHot_ ? hotMarkerIndex_ : markerIndex_);
    marker->SetVisible(true);
  } else if (!showMarker) {
    marker->SetVisible(false);
  }
}
