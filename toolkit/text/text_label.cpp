#include "toolkit/text/text_label.h"

#include <cstring>
#include <new>

namespace {

std::span<const LABEL_FONT> gFonts;
float gScaleY = 1.0f;

UINT64 Length(const CHAR16* text) {
  UINT64 n = 0;
  if (text != nullptr) {
    while (text[n] != 0) ++n;
  }
  return n;
}

}  // namespace

void SetLabelFonts(std::span<const LABEL_FONT> fonts) { gFonts = fonts; }

// A font GUID that the table lacks draws with the first font.
gfx::Typeface* LabelTypeface(const EFI_GUID* fontGuid, const CHAR16* text, UINT64 length) {
  if (gFonts.empty()) return nullptr;
  gfx::Typeface* first = gFonts[0].typeface;
  if (fontGuid == nullptr) return first;
  for (const LABEL_FONT& font : gFonts) {
    if (font.guid != *fontGuid) continue;
    if (font.typeface == first || text == nullptr || first == nullptr) return font.typeface;
    return FaceCovers(*font.typeface, text, text + length) ? font.typeface : first;
  }
  return first;
}
void SetLabelScaleY(float scale) { gScaleY = scale; }
float LabelScaleY() { return gScaleY; }

CTextLabel::CTextLabel(CRenderNode* parent) : CComponent(parent) {
  if (CRenderNode* node = GetNode()) node->SetContentDirty(true);
}

CTextLabel::~CTextLabel() { delete[] text_; }

UINT8 CTextLabel::WrapMode() const {
  if (multiLine) return breakAtWords ? wrap_mode::kWords : wrap_mode::kCharacters;
  return breakAtWords ? wrap_mode::kOneLineWords : wrap_mode::kOneLineCharacters;
}

TEXT_PAINT CTextLabel::MakePaint(int blur) const { return MakePaint(blur, text_, length_); }

TEXT_PAINT CTextLabel::MakePaint(int blur, const CHAR16* text, UINT64 length) const {
  TEXT_PAINT paint;
  paint.size = fontSize > 0 ? fontSize : 12;
  paint.blur = blur;
  paint.typeface = LabelTypeface(fontGuid, text, length);
  if (GetNode() != nullptr) paint.color = GetNode()->GetForegroundColor();
  return paint;
}

void CTextLabel::Measure(CTextLayout& layout, const TEXT_PAINT& paint, INT32 boxWidth, UINT8 wrap,
                         UINT8 placement) const {
  layout.lineFactor = lineFactor;
  layout.lineSpacing = lineSpacing;
  layout.wrapMode = wrap;
  layout.placement = placement;
  layout.caretVisible = 0;
  layout.SetText(text_, length_, &paint);
  const float left = static_cast<float>(xOffset + sideMargin);
  layout.box = {left, static_cast<float>(topMargin), left + static_cast<float>(boxWidth - 2 * sideMargin - rightInset),
                static_cast<float>(topMargin) + 1e6f};
}

void CTextLabel::SetText(const CHAR16* text) {
  const UINT64 length = Length(text);
  if (length == 0 && length_ == 0) return;
  CHAR16* copy = new (std::nothrow) CHAR16[length + 1];
  if (copy == nullptr) return;
  if (length != 0) std::memcpy(copy, text, length * sizeof(CHAR16));
  copy[length] = 0;
  delete[] text_;
  text_ = copy;
  length_ = length;
  CRenderNode* node = GetNode();
  if (node == nullptr) return;
  const TEXT_PAINT paint = MakePaint(0);
  const INT32 shadow = node->IsDrawShadow() ? 2 * shadowSize : 0;
  const auto heightOf = [&](CTextLayout& layout) {
    return static_cast<INT32>(layout.GetHeight() + static_cast<float>(2 * topMargin + 4)) + shadow;
  };
  const auto widthOf = [&](CTextLayout& layout) {
    const INT32 textWidth =
        layout.MeasureText(layout.DisplayText(), layout.DisplayText() + layout.DisplayLength(), paint);
    return 2 * sideMargin + textWidth - rightInset + shadow;
  };
  if (node->IsAutoSize()) {
    CTextLayout layout;
    const INT32 parentWidth = node->GetParent() != nullptr ? node->GetParent()->GetWidth() : node->GetWidth();
    Measure(layout, paint, parentWidth, WrapMode(), 2);
    const INT32 height = heightOf(layout);
    const INT32 width = widthOf(layout);
    node->SetHeight(height);
    node->SetWidth(width);
  } else if (node->IsAutoHeight()) {
    CTextLayout layout;
    Measure(layout, paint, node->GetWidth(), WrapMode(), 2);
    node->SetHeight(heightOf(layout));
  } else if (node->IsAutoWidth()) {
    CTextLayout layout;
    Measure(layout, paint, node->GetWidth(), wrap_mode::kWords, 2);
    node->SetWidth(widthOf(layout));
  }
  node->RequestLayout();
}

INT32 CTextLabel::LineWidth(const CHAR16* text) const {
  if (text == nullptr) return 0;
  const UINT64 length = Length(text);
  const TEXT_PAINT paint = MakePaint(0, text, length);
  if (paint.typeface == nullptr) return 0;
  CTextLayout layout;
  return layout.MeasureText(text, text + length, paint);
}

// Moves the box for the vertical and horizontal modes. Mode 1 centres the text block in the
// box whatever the layout's own placement would do.
void CTextLabel::PlaceBox(gfx::Rect& box, float height, float textWidth, bool glow) const {
  const CRenderNode* node = GetNode();
  if (verticalMode == 1) {
    box.top += (box.Height() - height) * 0.5f;
  } else if (verticalMode == 2) {
    box.top = box.bottom - height;
  }
  const float shift = glow ? static_cast<float>(shadowSize - 2) : 0;
  if (horizontalMode == 1) {
    // Centred on the node's middle pixel column.
    const INT32 middle = node->GetWidth() / 2;
    box.left = static_cast<float>(middle) - textWidth * 0.5f + shift;
  } else if (horizontalMode == 2) {
    box.left = static_cast<float>(node->GetWidth()) - textWidth + shift;
  }
}

void CTextLabel::Paint(COffscreenSurface& surface) {
  gfx::Canvas& canvas = *surface.canvas;
  CRenderNode* node = GetNode();
  if (length_ == 0) {
    if (caretVisible) PaintEmptyCaret(canvas);
    return;
  }
  const float left = static_cast<float>(xOffset + sideMargin);
  gfx::Rect box = {left, static_cast<float>(topMargin),
                   left + static_cast<float>(node->GetWidth() - 2 * sideMargin - rightInset),
                   static_cast<float>(topMargin + node->GetHeight() - 2 * topMargin)};
  textBox_ = box;
  if (node->IsDrawShadow()) PaintGlow(canvas, box);
  paint_ = MakePaint(textBlur ? textBlurRadius : 0);
  layout_.lineFactor = lineFactor;
  layout_.lineSpacing = lineSpacing;
  layout_.wrapMode = WrapMode();
  layout_.placement = 0;
  layout_.SetText(text_, length_, &paint_);
  layout_.box = box;
  const float textWidth = static_cast<float>(
      layout_.MeasureText(layout_.DisplayText(), layout_.DisplayText() + layout_.DisplayLength(), paint_));
  PlaceBox(box, layout_.GetHeight(), textWidth, false);
  layout_.caretVisible = caretVisible;
  layout_.caretIndex = caretIndex;
  layout_.box = box;
  textBox_ = box;
  layout_.LayoutAndDraw(&canvas, const_cast<CHAR16*>(layout_.DisplayText()), layout_.DisplayLength(), paint_);
}

void CTextLabel::PaintGlow(gfx::Canvas& canvas, const gfx::Rect& textBox) {
  if (length_ == 0) return;
  TEXT_PAINT glow = MakePaint(shadowSize - 2 > 0 ? shadowSize - 2 : 0);
  glow.color = shadowColor;
  const float offset = static_cast<float>(shadowSize - 2);
  gfx::Rect box = {textBox.left + offset, textBox.top + offset, textBox.right + offset, textBox.bottom + offset};
  CTextLayout layout;
  layout.lineFactor = lineFactor;
  layout.lineSpacing = lineSpacing;
  layout.wrapMode = WrapMode();
  layout.SetText(text_, length_, &glow);
  layout.box = box;
  const float textWidth =
      static_cast<float>(layout.MeasureText(layout.DisplayText(), layout.DisplayText() + layout.DisplayLength(), glow));
  PlaceBox(box, layout.GetHeight(), textWidth, true);
  layout.box = box;
  layout.LayoutAndDraw(&canvas, const_cast<CHAR16*>(layout.DisplayText()), layout.DisplayLength(), glow);
}

void CTextLabel::PaintEmptyCaret(gfx::Canvas& canvas) {
  const TEXT_PAINT paint = MakePaint(textBlur ? textBlurRadius : 0);
  if (paint.typeface == nullptr) return;
  const gfx::FontMetrics metrics = paint.typeface->Metrics(paint.size);
  const float x = static_cast<float>(xOffset + sideMargin) + 0.5f;
  const float y = static_cast<float>(topMargin) - metrics.ascent;
  gfx::Paint line;
  line.color = paint.color;
  line.antiAlias = false;
  canvas.DrawLine({x, y}, {x, y - 16}, line);
}

CLabelPanel::CLabelPanel(CRenderNode* parent) : CComponent(parent) {
  CRenderNode* node = GetNode();
  if (node == nullptr) return;
  node->SetAutoHeight(true);
  label_ = new (std::nothrow) CTextLabel(node);
  if (label_ != nullptr) {
    label_->fontSize = static_cast<INT32>(LabelScaleY() * 12);
    CRenderNode* labelNode = label_->GetNode();
    labelNode->SetForegroundColor(0xFF000000);
    labelNode->SetAutoHeight(true);
    labelNode->SetWidth(300);
    label_->verticalMode = 1;
    label_->Release();
  }
  node->SetWidth(100);
  node->SetHeight(100);
  node->SetBackgroundColor(0xFFFFFFFF);
  node->SetVisible(false);
}

void CLabelPanel::SetText(const CHAR16* text) {
  if (label_ == nullptr) return;
  label_->SetText(text);
  CRenderNode* node = GetNode();
  CRenderNode* labelNode = label_->GetNode();
  node->SetWidth(labelNode->GetWidth() + 6);
  node->SetHeight(labelNode->GetHeight() + 6);
  labelNode->RequestLayout();
}

void CLabelPanel::OnXChanged() {
  if (label_ != nullptr) label_->GetNode()->SetX(3);
}

void CLabelPanel::OnYChanged() {
  if (label_ != nullptr) label_->GetNode()->SetY(3);
}

void CLabelPanel::OnWidthChanged() {
  if (label_ != nullptr) label_->GetNode()->SetWidth(GetNode()->GetWidth() - 6);
}

CComponent* CreatePointerCursor(CRenderNode* parent) {
  auto* cursor = new (std::nothrow) CComponent(parent);
  if (cursor == nullptr) return nullptr;
  CRenderNode* node = cursor->GetNode();
  node->SetWidth(32);
  node->SetHeight(32);
  node->SetImageFromResource(SETUP_RESOURCE_FILE_GUID, kCursorArrowImage);
  node->SetShowImage(true);
  // The node holds it from here on.
  cursor->Release();
  return cursor;
}
