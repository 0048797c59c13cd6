#pragma once
// The component that shows text: it owns a node, draws its text into the node's surface
// when the node is rendered, and can size its node to the text. Also the tooltip panel (a
// white panel with one label) and the pointer cursor.

#include <span>

#include "platform/protocols/gui_resource.h"
#include "toolkit/text/text_layout.h"
#include "toolkit/tree/component.h"

// A typeface the labels can choose by GUID; the first entry is the default.
struct LABEL_FONT {
  EFI_GUID guid;
  gfx::Typeface* typeface;
};

// The front end's fonts and its vertical scale factor (screen height / 768).
void SetLabelFonts(std::span<const LABEL_FONT> fonts);
// The face a label whose font is `fontGuid` (none: the first) draws a text in. A face cut to a
// few characters (the figures) that lacks one of the text's hands it to the first face, which
// carries every language: a translated "N/A" in a reading's box.
gfx::Typeface* LabelTypeface(const EFI_GUID* fontGuid, const CHAR16* text, UINT64 length);
void SetLabelScaleY(float scale);
float LabelScaleY();

// The two cursor pictures of the front end's image resource file (SETUP_RESOURCE_FILE_GUID).
inline constexpr UINT16 kCursorArrowImage = 2560;
inline constexpr UINT16 kCursorHandImage = 2561;

class CTextLabel : public CComponent {
 public:
  explicit CTextLabel(CRenderNode* parent);

  // Shows a copy of the text (the label owns it) and resizes the node when it sizes itself.
  void SetText(const CHAR16* text);
  const CHAR16* Text() const { return text_; }
  // How wide a text stands on one line in this label's face and size, in pixels.
  INT32 LineWidth(const CHAR16* text) const;
  void Paint(COffscreenSurface& surface) override;

  INT32 fontSize = 18;
  INT32 sideMargin = 0;
  INT32 topMargin = 0;
  bool textBlur = false;
  INT32 textBlurRadius = 0;
  INT32 verticalMode = 1;    // 0 top, 1 centred, 2 bottom
  INT32 horizontalMode = 0;  // 0 left, 1 centred, 2 right
  bool multiLine = true;
  bool breakAtWords = true;
  float lineFactor = 1.0f;
  float lineSpacing = 4.0f;
  INT32 shadowSize = 4;
  INT32 rightInset = 0;
  INT32 xOffset = 0;
  UINT32 shadowColor = 0xFF000000;
  const EFI_GUID* fontGuid = nullptr;
  bool caretVisible = false;
  UINT16 caretIndex = 0;

  CTextLayout& Layout() { return layout_; }
  const gfx::Rect& TextBox() const { return textBox_; }

 protected:
  ~CTextLabel() override;

 private:
  UINT8 WrapMode() const;
  TEXT_PAINT MakePaint(int blur) const;
  // The paint for another text than the label's own: its face follows that text.
  TEXT_PAINT MakePaint(int blur, const CHAR16* text, UINT64 length) const;
  void Measure(CTextLayout& layout, const TEXT_PAINT& paint, INT32 boxWidth, UINT8 wrap, UINT8 placement) const;
  void PaintGlow(gfx::Canvas& canvas, const gfx::Rect& box);
  void PaintEmptyCaret(gfx::Canvas& canvas);
  void PlaceBox(gfx::Rect& box, float height, float textWidth, bool glow) const;

  CHAR16* text_ = nullptr;
  UINT64 length_ = 0;
  TEXT_PAINT paint_;
  gfx::Rect textBox_;
  CTextLayout layout_;
};

class CLabelPanel : public CComponent {
 public:
  explicit CLabelPanel(CRenderNode* parent);
  void SetText(const CHAR16* text);
  CTextLabel* Label() const { return label_; }

  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;

 private:
  CTextLabel* label_ = nullptr;
};

// The 32 x 32 pointer cursor: a plain component whose node shows the arrow picture.
CComponent* CreatePointerCursor(CRenderNode* parent);
