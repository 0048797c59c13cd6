#pragma once
// Measures, breaks and draws one UTF-16 text inside a box: four wrap modes, a vertical
// placement, a caret and colour escapes embedded in the text. While drawing it records where
// each line starts and ends and at which baseline it was drawn, for the editors' carets.

#include <cstdint>

#include "platform/uefi/types.h"
#include "toolkit/gfx/canvas.h"
#include "toolkit/gfx/font.h"

// What text is measured and drawn with.
struct TEXT_PAINT {
  gfx::Typeface* typeface = nullptr;
  int size = 12;
  gfx::Argb color = 0xFF000000;
  int blur = 0;       // glyph masks blurred by this many pixels
  int alignment = 0;  // 0 left, 1 centre, 2 right of the box
};

namespace wrap_mode {
inline constexpr UINT8 kOneLineWords = 0;
inline constexpr UINT8 kWords = 1;
inline constexpr UINT8 kOneLineCharacters = 2;
inline constexpr UINT8 kCharacters = 3;
}  // namespace wrap_mode

// A copy of the text without colour escapes of either form (ESC '[' ... 'm', or the literal
// six characters "\x1b[" ... 'm'); a sequence without its 'm' stays as text. delete[] it.
CHAR16* StripTextColorEscapes(const CHAR16* text, UINT64* length);

class CTextLayout {
 public:
  static constexpr int kMaxLines = 50;

  CTextLayout() = default;
  ~CTextLayout();
  CTextLayout(const CTextLayout&) = delete;
  CTextLayout& operator=(const CTextLayout&) = delete;

  void SetText(const CHAR16* source, UINT64 sourceLength, const TEXT_PAINT* paint);
  INT32 MeasureText(const CHAR16* begin, const CHAR16* end, const TEXT_PAINT& paint) const;
  UINT64 MeasureFitChars(const CHAR16* begin, const CHAR16* end, const TEXT_PAINT& paint, float width) const;
  UINT64 BreakLine(const CHAR16* begin, const CHAR16* end, const TEXT_PAINT& paint, float width) const;
  UINT32 CountLines() const;
  float GetHeight() const;
  float LineHeight() const;
  void LayoutAndDraw(gfx::Canvas* canvas, CHAR16* text, UINT64 length, const TEXT_PAINT& paint);
  UINT64 CharIndexAtX(UINT32 direction, UINT16 line, float x) const;
  UINT64 NearestCharIndexAtX(UINT16 line, float x) const;

  const CHAR16* DisplayText() const { return display_; }
  UINT64 DisplayLength() const { return displayLength_; }

  gfx::Rect box;
  float lineFactor = 1.0f;
  float lineSpacing = 0.0f;
  UINT8 wrapMode = wrap_mode::kWords;
  UINT8 placement = 0;  // 0 top, 1 middle, else bottom
  UINT8 caretVisible = 0;
  UINT16 caretIndex = 0;
  UINT16 lastLine = 0;
  UINT64 lineEnd[kMaxLines] = {};
  UINT64 lineStart[kMaxLines] = {};
  float lineBaseline[kMaxLines] = {};

 private:
  void DrawCaret(gfx::Canvas* canvas, const CHAR16* saved, const CHAR16* lineText, UINT64 indexInLine, float originX,
                 float baseline, float lineHeight, const TEXT_PAINT& paint) const;
  UINT64 ConsumeLine(const CHAR16* begin, const CHAR16* end, const TEXT_PAINT& paint, float width) const;

  CHAR16* display_ = nullptr;
  UINT64 displayLength_ = 0;
  const CHAR16* source_ = nullptr;
  UINT64 sourceLength_ = 0;
  const TEXT_PAINT* paint_ = nullptr;
};

// The colour of an escape's code; codes outside the table take its first row.
gfx::Argb EscapeColor(UINT32 code);

// Whether the face has a glyph for every printable character of the text.
bool FaceCovers(const gfx::Typeface& face, const CHAR16* begin, const CHAR16* end);
