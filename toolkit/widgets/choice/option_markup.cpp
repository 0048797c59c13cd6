#include "toolkit/widgets/choice/option_markup.h"

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"

namespace {

constexpr UINTN kMarkerLength = 13;
constexpr UINTN kMarkerClose = 12;
constexpr UINTN kMarkupMinimumLength = 25;
constexpr UINTN kMarkupLengthAt = 4;
constexpr UINTN kMarkupTextColourAt = 7;
constexpr UINTN kMarkupBackgroundAt = 16;
constexpr UINTN kStatusModeAt = 2;
constexpr UINTN kStatusLengthAt = 4;
constexpr UINTN kStatusColourAt = 7;

UINT32 ReadHexNumber(const CHAR16* text, UINTN position, UINTN digits) {
  UINT32 value = 0;
  for (UINTN i = 0; i < digits; ++i) value = (value << 4) | ParseHexDigit(text, position + i);
  return value;
}

bool StartsMarker(const CHAR16* text, UINTN length) {
  return length >= kMarkerLength && text[0] == u'[' && text[1] == u':' && text[kMarkerClose] == u']';
}

}  // namespace

UINT8 ParseHexDigit(const CHAR16* text, UINTN position) {
  if (text == nullptr || position >= StringLength(text)) return 0;
  const CHAR16 c = text[position];
  if (c >= u'0' && c <= u'9') return static_cast<UINT8>(c - u'0');
  if (c >= u'A' && c <= u'F') return static_cast<UINT8>(c - u'A' + 10);
  return 0;
}

bool IsHiddenOptionMarker(const CHAR16* text) { return text != nullptr && StartsMarker(text, StringLength(text)); }

bool HasColourMarkupPrefix(const CHAR16* text) {
  return text != nullptr && text[0] == u'[' && text[1] == u':' && text[2] == u'C';
}

bool IsColourMarkup(const CHAR16* text) {
  return HasColourMarkupPrefix(text) && StringLength(text) >= kMarkupMinimumLength;
}

COLOUR_MARKUP ParseColourMarkup(const CHAR16* text) {
  if (!IsColourMarkup(text)) return {};
  return {ReadHexNumber(text, kMarkupLengthAt, 2), ReadHexNumber(text, kMarkupTextColourAt, 8),
          ReadHexNumber(text, kMarkupBackgroundAt, 8)};
}

CHAR16* CopyMarkupText(const CHAR16* text, UINTN start, UINTN length) {
  auto* copy = PoolAllocZeroArray<CHAR16>(length + 1);
  if (copy == nullptr) return nullptr;
  const UINTN available = StringLength(text);
  for (UINTN i = 0; i < length && start + i < available; ++i) copy[i] = text[start + i];
  return copy;
}

STATUS_MARKER ReadStatusMarker(const CHAR16* text) {
  if (text == nullptr || !StartsMarker(text, StringLength(text))) return {};
  const bool warning = text[kStatusColourAt] == u'R';
  return {true, text[kStatusModeAt] != u'N', ReadHexNumber(text, kStatusLengthAt, 2),
          warning ? kStatusWarningColour : kStatusPlainColour};
}
