#include "toolkit/widgets/buttons/labeled_image.h"

#include "engine/core/util/memory.h"
#include "toolkit/widgets/base/widget_host.h"

namespace {

constexpr INT32 kDefaultTextSize = 9;
constexpr INT32 kLabelWidth = 50;
constexpr UINT32 kTextColor = 0xFFFFFFFF;
constexpr INT32 kCentreAllowance = 3;

}  // namespace

CLabeledImage::CLabeledImage(CRenderNode* parent) : CStateImage(parent) {
  label_ = new CTextLabel(PictureNode());
  label_->Release();
}

void CLabeledImage::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CStateImage::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    if (a->Id == Attr::LabelX) textX = a->I32();
    if (a->Id == Attr::LabelY) textY = a->I32();
  }
  CRenderNode* label = label_->GetNode();
  const UINT32 background = colors[LookIndex(Look::Normal)].background;
  if (background != 0) label->SetBackgroundColor(background);
  // A font size from the attributes is in screen pixels already (the page's attribute copy
  // scaled it); only the default is scaled here, so a 600-line screen does not shrink it twice.
  label_->fontSize = fontSize != 0 ? fontSize : ScaleY(kDefaultTextSize);
  label_->verticalMode = 1;
  label->SetAutoSize(true);
  label->SetWidth(kLabelWidth);
  label->SetForegroundColor(kTextColor);
  label->RequestLayout();
}

void CLabeledImage::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  if (value == nullptr || valueSize == 0) return;
  // The value is text of its buffer's size; a copy ends it, whether or not the buffer does.
  const UINTN characters = valueSize / sizeof(CHAR16);
  auto* text = PoolAllocZeroArray<CHAR16>(characters + 1);
  if (text == nullptr) return;
  const auto* source = static_cast<const CHAR16*>(value);
  for (UINTN i = 0; i < characters && source[i] != 0; ++i) text[i] = source[i];
  label_->SetText(text);
  FreeMember(&text);
  CRenderNode* label = label_->GetNode();
  if (textX == -1 && textY == -1) {
    label->SetX((FrameNode()->GetWidth() - kCentreAllowance) / 2 - label->GetWidth() / 2);
    label->SetY(FrameNode()->GetHeight() / 2 - label->GetHeight() / 2);
  } else {
    label->SetX(textX);
    label->SetY(textY);
  }
}

void CLabeledImage::SetState(WIDGET_STATE newState) {
  SetStateStyled(newState);
  label_->GetNode()->SetVisible(newState != WIDGET_STATE::Hidden);
}
