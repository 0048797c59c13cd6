#pragma once
// The marker texts that pages put into option texts: a hidden third option, colour markup
// that colours one option's row, and the status marker that turns a drop-down into a plain
// coloured status text. Every reader stops at the text's real end.

#include "platform/uefi/types.h"

// 0 to 9 for '0' to '9', 10 to 15 for 'A' to 'F', 0 for anything else (also past the end).
UINT8 ParseHexDigit(const CHAR16* text, UINTN position);

// At least 13 characters, "[:" first and ']' thirteenth.
bool IsHiddenOptionMarker(const CHAR16* text);

// "[:C" x LL x TTTTTTTT x BBBBBBBB x text: LL the shown length, T the text colour and B the
// background colour (ARGB), in upper-case hexadecimal; the shown text starts at index 25.
inline constexpr UINTN kColourMarkupTextStart = 25;
struct COLOUR_MARKUP {
  UINT32 length;  // 0: no markup
  UINT32 textColour;
  UINT32 backgroundColour;
};
COLOUR_MARKUP ParseColourMarkup(const CHAR16* text);
bool HasColourMarkupPrefix(const CHAR16* text);
// The prefix and room for the whole markup: any other text is shown as it stands.
bool IsColourMarkup(const CHAR16* text);

// A new text of `length` characters copied from `text` at `start`, zero-filled where the
// text ends earlier; the caller frees it. Null when the pool has no room.
CHAR16* CopyMarkupText(const CHAR16* text, UINTN start, UINTN length);

// '[' ':' mode x LL x colour ... ']' status: mode 'N' is the normal look; L characters of
// status text follow the marker at index 13; colour 'R' is the warning colour.
inline constexpr UINTN kStatusMarkerTextStart = 13;
inline constexpr UINT32 kStatusWarningColour = 0xFFFF0037;
inline constexpr UINT32 kStatusPlainColour = 0xFFFFFFFF;
struct STATUS_MARKER {
  bool isMarker;
  bool statusMode;
  UINT32 length;
  UINT32 colour;
};
STATUS_MARKER ReadStatusMarker(const CHAR16* text);
