#include "toolkit/text/text_layout.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/util/strings.h"

namespace {

constexpr CHAR16 kLineFeed = 0x0A;
constexpr int kEscapeWindow = 8;
constexpr float kCaretHeight = 16;

constexpr gfx::Argb kEscapeColors[] = {0xFF000000, 0xFFFF0037, 0xFF178918, 0xFFFFF100, 0xFF5BEBE5, 0xFFF421CC,
                                       0xFF08E0E0, 0xFF9E9E9E, 0xFF101010, 0xFF1010FF, 0xFF10FF10, 0xFF10FFFF,
                                       0xFFFF1010, 0xFFFF10F0, 0xFFFFFF10, 0xFFFFFFFF};

bool IsWhite(UINT32 c) { return c >= 1 && c <= 32; }

// One character: a high surrogate takes the unit after it, when there is one.
UINT32 ReadChar(const CHAR16*& p, const CHAR16* end) {
  const UINT32 unit = *p++;
  if (unit >= 0xD800 && unit <= 0xDBFF && p < end) {
    const UINT32 low = *p++;
    return 0x10000 + ((unit - 0xD800) << 10) + ((low - 0xDC00) & 0x3FF);
  }
  return unit;
}

const gfx::Glyph* GlyphOf(const TEXT_PAINT& paint, UINT32 c) {
  if (paint.typeface == nullptr) return nullptr;
  return paint.typeface->GetGlyph(c, paint.size, paint.blur);
}

}  // namespace

bool FaceCovers(const gfx::Typeface& face, const CHAR16* begin, const CHAR16* end) {
  for (const CHAR16* p = begin; p < end;) {
    const UINT32 c = ReadChar(p, end);
    if (!IsWhite(c) && !face.HasGlyph(c)) return false;
  }
  return true;
}

gfx::Argb EscapeColor(UINT32 code) {
  if (code >= 30 && code <= 45) return kEscapeColors[code - 30];
  return kEscapeColors[0];
}

CHAR16* StripTextColorEscapes(const CHAR16* text, UINT64* length) {
  *length = 0;
  if (text == nullptr) return nullptr;
  const UINTN sourceLength = StringLength(text);
  auto* copy = new (std::nothrow) CHAR16[sourceLength + 1];
  if (copy == nullptr) return nullptr;
  *length = CopyWithoutColorEscapes(text, sourceLength, copy);
  return copy;
}

CTextLayout::~CTextLayout() { delete[] display_; }

void CTextLayout::SetText(const CHAR16* source, UINT64 sourceLength, const TEXT_PAINT* paint) {
  source_ = source;
  sourceLength_ = sourceLength;
  paint_ = paint;
  delete[] display_;
  display_ = StripTextColorEscapes(source, &displayLength_);
  if (display_ == nullptr) displayLength_ = 0;
}

INT32 CTextLayout::MeasureText(const CHAR16* begin, const CHAR16* end, const TEXT_PAINT& paint) const {
  INT64 total = 0;
  INT32 previousRsb = 0;
  for (const CHAR16* p = begin; p < end;) {
    const gfx::Glyph* g = GlyphOf(paint, ReadChar(p, end));
    if (g == nullptr) continue;
    total += g->advance + (static_cast<INT64>((g->lsbDelta - previousRsb + 32) >> 6) << 16);
    previousRsb = g->rsbDelta;
  }
  return static_cast<INT32>(total / 65536);
}

UINT64 CTextLayout::MeasureFitChars(const CHAR16* begin, const CHAR16* end, const TEXT_PAINT& paint,
                                    float width) const {
  const auto limit = static_cast<INT64>(width * 65536);
  INT64 total = 0;
  INT32 previousRsb = 0;
  for (const CHAR16* p = begin; p < end;) {
    const gfx::Glyph* g = GlyphOf(paint, ReadChar(p, end));
    if (g != nullptr) {
      total += g->advance + (static_cast<INT64>((g->lsbDelta - previousRsb + 32) >> 6) << 16);
      previousRsb = g->rsbDelta;
    }
    if (total >= limit || p >= end) return static_cast<UINT64>(p - begin);
  }
  return static_cast<UINT64>(end - begin);
}

UINT64 CTextLayout::BreakLine(const CHAR16* begin, const CHAR16* end, const TEXT_PAINT& paint, float width) const {
  UINT64 n = 0;
  while (begin + n < end && begin[n] != kLineFeed && begin[n] != 0) ++n;
  const auto limit = static_cast<INT64>(width * 65536);
  INT64 total = 0;
  INT32 previousRsb = 0;
  const CHAR16* wordStart = begin;
  bool previousWhite = true;
  UINT64 consumed = static_cast<UINT64>(end - begin);
  for (const CHAR16* p = begin; p < end;) {
    const CHAR16* at = p;
    const UINT32 c = ReadChar(p, end);
    const bool white = IsWhite(c);
    if (!white && previousWhite) wordStart = at;
    if (const gfx::Glyph* g = GlyphOf(paint, c)) {
      total += g->advance + (static_cast<INT64>((g->lsbDelta - previousRsb + 32) >> 6) << 16);
      previousRsb = g->rsbDelta;
    }
    if (total > limit) {
      if (white) {
        while (p < end && IsWhite(*p)) ++p;
        consumed = static_cast<UINT64>(p - begin);
      } else if (wordStart == begin) {
        // One word wider than the box breaks before the character that overflows, but a
        // line always takes at least one character.
        consumed = static_cast<UINT64>((at == begin ? p : at) - begin);
      } else {
        consumed = static_cast<UINT64>(wordStart - begin);
      }
      break;
    }
    previousWhite = white;
  }
  return std::min(consumed, n + 1);
}

UINT64 CTextLayout::ConsumeLine(const CHAR16* begin, const CHAR16* end, const TEXT_PAINT& paint, float width) const {
  if (wrapMode == wrap_mode::kCharacters || wrapMode == wrap_mode::kOneLineCharacters) {
    return MeasureFitChars(begin, end, paint, width);
  }
  return BreakLine(begin, end, paint, width);
}

UINT32 CTextLayout::CountLines() const {
  const float width = box.right - box.left;
  if (width <= 0) return 0;
  if (displayLength_ == 0 || paint_ == nullptr) return 1;
  const CHAR16* end = display_ + displayLength_;
  UINT32 count = 0;
  for (const CHAR16* p = display_; p < end;) {
    const UINT64 units = wrapMode == wrap_mode::kCharacters ? MeasureFitChars(p, end, *paint_, width)
                                                            : BreakLine(p, end, *paint_, width);
    if (units == 0) break;
    p += units;
    ++count;
  }
  return count;
}

float CTextLayout::LineHeight() const {
  return paint_ != nullptr ? static_cast<float>(paint_->size) * lineFactor + lineSpacing : 0;
}

float CTextLayout::GetHeight() const { return static_cast<float>(CountLines()) * LineHeight(); }

void CTextLayout::DrawCaret(gfx::Canvas* canvas, const CHAR16* saved, const CHAR16* lineText, UINT64 indexInLine,
                            float originX, float baseline, float lineHeight, const TEXT_PAINT& paint) const {
  if (!caretVisible || canvas == nullptr) return;
  float x = originX + static_cast<float>(MeasureText(lineText, lineText + indexInLine, paint));
  float y = baseline;
  for (UINT16 i = 0; i <= lastLine && i < kMaxLines; ++i) {
    if (caretIndex == lineEnd[i] + 1 && caretIndex > 0 &&
        (saved[caretIndex - 1] == kLineFeed || saved[caretIndex - 1] == u' ')) {
      x = originX;
      y = baseline + lineHeight;
      break;
    }
  }
  gfx::Paint line;
  line.color = paint.color;
  line.antiAlias = false;
  line.strokeWidth = 1;
  canvas->DrawLine({x + 0.5f, y}, {x + 0.5f, y - kCaretHeight}, line);
}

void CTextLayout::LayoutAndDraw(gfx::Canvas* canvas, CHAR16* text, UINT64 length, const TEXT_PAINT& paint) {
  TEXT_PAINT drawing = paint;
  const float width = box.right - box.left;
  if (width <= 0 || length == 0 || text == nullptr || paint.typeface == nullptr) return;
  // Drawing replaces tabs and line ends in place; the copy puts the text back afterwards.
  auto* saved = new (std::nothrow) CHAR16[length + 1]();
  if (saved == nullptr) return;
  std::memcpy(saved, text, length * sizeof(CHAR16));

  float originX = box.left;
  if (paint.alignment == 1) originX += width / 2;
  if (paint.alignment == 2) originX += width;
  const gfx::FontMetrics metrics = paint.typeface->Metrics(paint.size);
  const float lh = static_cast<float>(paint.size) * lineFactor + lineSpacing;
  float textHeight = lh;
  const CHAR16* end = text + length;
  if (wrapMode == wrap_mode::kWords && placement != 0) {
    UINT32 lines = 0;
    for (const CHAR16* p = text; p < end; ++lines) {
      const UINT64 units = BreakLine(p, end, paint, width);
      if (units == 0) break;
      p += units;
    }
    textHeight = static_cast<float>(lines) * lh;
  }
  const float boxHeight = box.bottom - box.top;
  const float offset = placement == 0 ? 0 : placement == 1 ? (boxHeight - textHeight) * 0.5f : boxHeight - textHeight;
  float baseline = offset + box.top - metrics.ascent;

  // The source text runs alongside the display text, so that its colour escapes apply.
  const bool escapes = text == display_ && source_ != nullptr;
  const CHAR16* source = source_;
  const CHAR16* sourceEnd = source_ + sourceLength_;

  lastLine = 0;
  lineStart[0] = 0;
  UINT64 total = 0;
  bool caretDrawn = false;
  const bool records = wrapMode == wrap_mode::kOneLineWords || wrapMode == wrap_mode::kWords;
  for (CHAR16* p = text; p < end;) {
    const UINT64 units = ConsumeLine(p, end, paint, width);
    if (units == 0) break;
    const UINT16 line = lastLine;
    total += units;
    if (records) {
      lineBaseline[line] = static_cast<float>(static_cast<INT32>(baseline));
      lineStart[line] = total - units;
      const CHAR16 last = p[units - 1];
      lineEnd[line] = (last == kLineFeed || (last == u' ' && p + units < end)) ? total - 1 : total;
      UINT64 i = 0;
      for (; i < units && p[i] != kLineFeed && p[i] != 0; ++i) {
        if (p[i] == u'\t' || p[i] == u'\r') p[i] = u' ';
      }
      if (i < units && p[i] == kLineFeed) p[i] = u' ';
    }

    const bool visible = baseline + metrics.descent + metrics.leading > 0;
    float penX = originX;
    const float drawBaseline = static_cast<float>(static_cast<INT32>(baseline));
    for (const CHAR16* q = p; q < p + units;) {
      while (escapes && source < sourceEnd) {
        const UINTN opening = ColorEscapeOpening(source, sourceEnd);
        if (opening == 0) break;
        const CHAR16* r = source + opening;
        UINT8 parameter = 0;
        int separators = 0;
        int code = -1;
        bool closed = false;
        for (int k = 0; k < kEscapeWindow && r < sourceEnd && *r != 0; ++k, ++r) {
          if (*r >= u'0' && *r <= u'9') {
            parameter = static_cast<UINT8>(parameter * 10 + (*r - u'0'));
          } else if (*r == u';') {
            if (++separators == 2) code = parameter;
            parameter = 0;
          } else if (*r == u'm') {
            closed = true;
            ++r;
            break;
          }
        }
        if (code >= 0) drawing.color = EscapeColor(static_cast<UINT32>(code));
        if (!closed) break;  // stays in the text, and is drawn as text
        source = r;
      }
      const CHAR16* start = q;
      const UINT32 c = ReadChar(q, p + units);
      if (escapes) source += q - start;
      const INT32 advance = MeasureText(start, q, paint);
      if (visible && c != u'\n') {
        if (const gfx::Glyph* g = GlyphOf(paint, c)) canvas->DrawGlyph(*g, penX, drawBaseline, drawing.color);
      }
      penX += static_cast<float>(advance);
    }

    if (!caretDrawn && total >= caretIndex) {
      caretDrawn = true;
      DrawCaret(canvas, saved, p, caretIndex - (total - units), originX, drawBaseline, lh, paint);
    }
    p += units;
    // A line ends the draw when no more text remains, the record is full, or the next line
    // would start below the box.
    if (wrapMode == wrap_mode::kOneLineWords || wrapMode == wrap_mode::kOneLineCharacters || p >= end ||
        lastLine + 1 >= kMaxLines || baseline + lh + metrics.ascent >= box.bottom) {
      break;
    }
    baseline += lh;
    ++lastLine;
  }

  std::memcpy(text, saved, length * sizeof(CHAR16));
  if (records && saved[length - 1] == kLineFeed && lastLine + 1 < kMaxLines) {
    ++lastLine;
    lineBaseline[lastLine] = static_cast<float>(static_cast<INT32>(lineBaseline[lastLine - 1] + lh));
    lineStart[lastLine] = lineEnd[lastLine] = total;
  }
  delete[] saved;
}

UINT64 CTextLayout::CharIndexAtX(UINT32 direction, UINT16 line, float x) const {
  if (display_ == nullptr || paint_ == nullptr || line >= kMaxLines) return 0;
  const UINT64 start = lineStart[line];
  UINT64 n = 0;
  float w = 0;
  for (;; ++n) {
    w = static_cast<float>(MeasureText(display_ + start, display_ + start + n, *paint_));
    if (w >= x || start + n >= lineEnd[line] || start + n >= displayLength_) break;
  }
  if (w == x) return start + n;
  const UINT64 i = start + n;
  if (i >= displayLength_ || display_[i] == kLineFeed || display_[i] == 0 || direction == 3) return i;
  return i > 0 ? i - 1 : 0;
}

UINT64 CTextLayout::NearestCharIndexAtX(UINT16 line, float x) const {
  if (display_ == nullptr || displayLength_ == 0 || paint_ == nullptr || line >= kMaxLines) return 0;
  const UINT64 start = lineStart[line];
  UINT64 n = 0;
  float w = 0;
  for (;; ++n) {
    w = static_cast<float>(MeasureText(display_ + start, display_ + start + n, *paint_));
    if (w >= x || start + n >= lineEnd[line] || start + n >= displayLength_) break;
  }
  if (n > 0) {
    const float before = static_cast<float>(MeasureText(display_ + start, display_ + start + n - 1, *paint_));
    if (x - before < w - x) return start + n - 1;
  }
  return start + n;
}
