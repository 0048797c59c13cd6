#include "engine/core/util/strings.h"

#include <string.h>

#include "engine/core/util/format.h"
#include "engine/core/util/hex.h"
#include "engine/core/util/memory.h"

UINTN StringLength(const CHAR16* s) {
  UINTN length = 0;
  while (s[length] != 0) ++length;
  return length;
}

UINTN AsciiStringLength(const CHAR8* s) { return strlen(s); }

UINTN StringSize(const CHAR16* s) { return (StringLength(s) + 1) * sizeof(CHAR16); }

void AppendString(CHAR16* destination, const CHAR16* source) {
  CHAR16* end = destination + StringLength(destination);
  while ((*end++ = *source++) != 0) {
  }
}

INT32 CompareStringN(const CHAR16* a, const CHAR16* b, UINTN n) {
  for (UINTN i = 0; i < n; ++i) {
    if (a[i] != b[i]) return INT32{a[i]} - INT32{b[i]};
    if (a[i] == 0) return 0;
  }
  return 0;
}

INT32 CompareString(const CHAR16* a, const CHAR16* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return INT32{*a} - INT32{*b};
}

const CHAR16* FindString(const CHAR16* text, const CHAR16* pattern) {
  const UINTN patternLength = StringLength(pattern);
  for (const CHAR16* start = text;; ++start) {
    if (CompareStringN(start, pattern, patternLength) == 0) return start;
    if (*start == 0) return nullptr;
  }
}

void UpcaseStringN(CHAR16* text, UINTN count) {
  for (UINTN i = 0; i < count && text[i] != 0; ++i) {
    if (text[i] >= u'a' && text[i] <= u'z') text[i] = static_cast<CHAR16>(text[i] - u'a' + u'A');
  }
}

CHAR16* DuplicateString(const CHAR16* s) {
  if (s == nullptr) return nullptr;
  const UINTN size = StringSize(s);
  auto* copy = static_cast<CHAR16*>(PoolAlloc(size));
  if (copy != nullptr) memcpy(copy, s, size);
  return copy;
}

CHAR8* DuplicateAsciiString(const CHAR8* s) {
  if (s == nullptr) return nullptr;
  const UINTN size = AsciiStringLength(s) + 1;
  auto* copy = static_cast<CHAR8*>(PoolAlloc(size));
  if (copy != nullptr) memcpy(copy, s, size);
  return copy;
}

CHAR16* AsciiToWideStringAlloc(const CHAR8* s) {
  if (s == nullptr) return nullptr;
  const UINTN length = AsciiStringLength(s);
  auto* wide = PoolAllocZeroArray<CHAR16>(length + 1);
  if (wide == nullptr) return nullptr;
  // Only 7-bit text reaches this; higher bytes keep their value as Latin-1 code points.
  for (UINTN i = 0; i < length; ++i) wide[i] = static_cast<UINT8>(s[i]);
  return wide;
}

CHAR8* WideToAsciiStringAlloc(const CHAR16* s) {
  if (s == nullptr) return nullptr;
  const UINTN length = StringLength(s);
  auto* narrow = PoolAllocZeroArray<CHAR8>(length + 1);
  if (narrow == nullptr) return nullptr;
  for (UINTN i = 0; i < length; ++i) narrow[i] = static_cast<CHAR8>(s[i] & 0xFF);
  return narrow;
}

UINT64 ParseNumberString(const CHAR16* text, UINT32 mode) {
  UINT64 value = 0;
  switch (static_cast<NumberMode>(mode)) {
    case NumberMode::Decimal:
      for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10 + (*text - u'0');
      return value;
    case NumberMode::Hexadecimal:
      for (int digit; (digit = HexDigitValue(*text)) >= 0; ++text) value = value * 16 + static_cast<UINT64>(digit);
      return value;
    case NumberMode::SignedDecimal: {
      const bool negative = *text == u'-';
      if (negative) ++text;
      for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10 + (*text - u'0');
      return negative ? 0 - value : value;
    }
  }
  return 0;
}

CHAR16* FormatTwoDigitNumber(UINT64 value, CHAR16* buffer) {
  FormatStringN(buffer, 10, value < 10 ? u"0%d" : u"%d", value);
  return buffer;
}

void ZeroAndFreeString(CHAR16** string) {
  if (string == nullptr || *string == nullptr) return;
  WipeMemory(*string, StringLength(*string) * sizeof(CHAR16));
  IgnoreStatus(FreePoolAndClear(string));
}

UINTN ColorEscapeOpening(const CHAR16* p, const CHAR16* end) {
  static constexpr CHAR16 kEscape = 0x1B;
  static constexpr CHAR16 kLiteralEscape[] = u"\\x1b[";
  static constexpr UINTN kLiteralEscapeLength = 5;
  if (end - p >= 2 && p[0] == kEscape && p[1] == u'[') return 2;
  if (end - p >= static_cast<INTN>(kLiteralEscapeLength) &&
      memcmp(p, kLiteralEscape, kLiteralEscapeLength * sizeof(CHAR16)) == 0) {
    return kLiteralEscapeLength;
  }
  return 0;
}

UINTN CopyWithoutColorEscapes(const CHAR16* text, UINTN length, CHAR16* copy) {
  const CHAR16* end = text + length;
  UINTN n = 0;
  for (const CHAR16* p = text; p < end;) {
    if (const UINTN opening = ColorEscapeOpening(p, end)) {
      const CHAR16* m = p + opening;
      while (m < end && *m != u'm') ++m;
      if (m < end) {
        p = m + 1;
        continue;
      }
    }
    copy[n++] = *p++;
  }
  copy[n] = 0;
  return n;
}

void CopyOpenColorEscape(const CHAR16* line, CHAR16 (*escape)[kColorEscapeLength]) {
  for (const CHAR16* p = line; *p != 0; ++p) {
    if (p[0] != 0x1B || p[1] != u'[') continue;
    memset(*escape, 0, sizeof(*escape));
    UINTN length = 0;
    // Copy up to and including the 'm', always leaving the terminating zero.
    while (*p != 0 && length < kColorEscapeLength - 1) {
      (*escape)[length++] = *p;
      if (*p == u'm') break;
      ++p;
    }
    if (*p == 0) return;
    // Skip what did not fit, up to the 'm', so scanning goes on after it.
    while (*p != 0 && *p != u'm') ++p;
    if (*p == 0) return;
  }
}
