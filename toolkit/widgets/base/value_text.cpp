#include "toolkit/widgets/base/value_text.h"

#include <string.h>

#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"

namespace {

// Characters of the formatted texts, terminator included.
constexpr UINTN kDateChars = 11;          // DD/MM/YYYY
constexpr UINTN kTimeChars = 9;           // HH:MM:SS
constexpr UINTN kTimeNoSecondsChars = 6;  // HH:MM

CHAR16* NewText(UINTN chars) { return static_cast<CHAR16*>(PoolAllocZero(chars * sizeof(CHAR16))); }

bool IsTextType(VALUE_TYPE type) {
  return type == VALUE_TYPE::String || type == VALUE_TYPE::Text || type == VALUE_TYPE::Masked ||
         type == VALUE_TYPE::ReadOnlyText;
}

CHAR16* CopyText(const CHAR16* source) {
  if (source == nullptr) return nullptr;
  const UINTN chars = StringLength(source) + 1;
  CHAR16* copy = NewText(chars);
  if (copy != nullptr) memcpy(copy, source, chars * sizeof(CHAR16));
  return copy;
}

void* NewNumber(UINT64 number) {
  auto* buffer = static_cast<UINT64*>(PoolAllocZero(sizeof(UINT64)));
  if (buffer != nullptr) *buffer = number;
  return buffer;
}

bool IsSpace(CHAR16 c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The standard decimal conversion: white space, an optional sign, digits up to the first
// other character; no digits read as 0. Wraps in 64 bits rather than overflowing.
UINT64 ReadDecimal(const CHAR16* text) {
  while (IsSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  UINT64 number = 0;
  for (; *text >= '0' && *text <= '9'; ++text) number = number * 10 + static_cast<UINT64>(*text - '0');
  return negative ? 0 - number : number;
}

int HexDigit(CHAR16 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

UINT16 DigitCount(UINT64 magnitude, UINT32 base) {
  UINT16 count = 0;
  for (; magnitude != 0; magnitude /= base) ++count;
  return count;
}

}  // namespace

void ReadNumberValue(const void* value, UINT64* out, VALUE_TYPE type) {
  if (value == nullptr || out == nullptr) return;
  switch (type) {
    case VALUE_TYPE::U8:
      *out = *static_cast<const UINT8*>(value);
      break;
    case VALUE_TYPE::U16: {
      UINT16 n;
      memcpy(&n, value, sizeof(n));
      *out = n;
      break;
    }
    case VALUE_TYPE::U32: {
      UINT32 n;
      memcpy(&n, value, sizeof(n));
      *out = n;
      break;
    }
    case VALUE_TYPE::S8:
      *out = static_cast<UINT64>(static_cast<INT64>(*static_cast<const INT8*>(value)));
      break;
    case VALUE_TYPE::S16: {
      INT16 n;
      memcpy(&n, value, sizeof(n));
      *out = static_cast<UINT64>(static_cast<INT64>(n));
      break;
    }
    case VALUE_TYPE::S32: {
      INT32 n;
      memcpy(&n, value, sizeof(n));
      *out = static_cast<UINT64>(static_cast<INT64>(n));
      break;
    }
    case VALUE_TYPE::U64:
    case VALUE_TYPE::S64:
      memcpy(out, value, sizeof(*out));
      break;
    default:
      break;
  }
}

void Int64ToDecimalText(INT64 value, CHAR16* buffer) {
  // The magnitude in unsigned arithmetic, so the most negative value is written in full.
  UINT64 magnitude = value < 0 ? 0 - static_cast<UINT64>(value) : static_cast<UINT64>(value);
  UINTN length = 0;
  do {
    buffer[length++] = static_cast<CHAR16>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) buffer[length++] = '-';
  buffer[length] = 0;
  for (UINTN i = 0, j = length - 1; i < j; ++i, --j) {
    const CHAR16 c = buffer[i];
    buffer[i] = buffer[j];
    buffer[j] = c;
  }
}

void FormatNumberValue(const void* value, CHAR16** text, VALUE_TYPE type, UINT8 display) {
  if (text == nullptr) return;
  *text = nullptr;
  if (!IsNumberType(type) || value == nullptr) return;
  UINT64 number = 0;
  ReadNumberValue(value, &number, type);
  CHAR16* buffer = NewText(kNumberTextChars);
  if (buffer == nullptr) return;
  if (display == static_cast<UINT8>(DisplayFlag::Signed) || display == static_cast<UINT8>(DisplayFlag::Unsigned)) {
    Int64ToDecimalText(static_cast<INT64>(number), buffer);
  } else if (display == static_cast<UINT8>(DisplayFlag::Hex)) {
    FormatStringN(buffer, kNumberTextChars, u"%lX", number);
  }
  *text = buffer;
}

void FormatTimeValue(const void* value, CHAR16** text, VALUE_TYPE type) {
  if (text == nullptr || value == nullptr) return;
  if (type != VALUE_TYPE::Time && type != VALUE_TYPE::TimeNoSeconds) return;
  EFI_TIME time;
  memcpy(&time, value, sizeof(time));
  const UINTN chars = type == VALUE_TYPE::Time ? kTimeChars : kTimeNoSecondsChars;
  CHAR16* buffer = NewText(chars);
  if (buffer == nullptr) return;
  if (type == VALUE_TYPE::Time) {
    FormatStringN(buffer, chars, u"%02d:%02d:%02d", UINT64{time.Hour}, UINT64{time.Minute}, UINT64{time.Second});
  } else {
    FormatStringN(buffer, chars, u"%02d:%02d", UINT64{time.Hour}, UINT64{time.Minute});
  }
  *text = buffer;
}

void FormatValueText(const void* value, CHAR16** text, VALUE_TYPE type, UINT8 display) {
  if (text == nullptr) return;
  if (IsNumberType(type)) {
    FormatNumberValue(value, text, type, display);
    return;
  }
  if (type == VALUE_TYPE::Time || type == VALUE_TYPE::TimeNoSeconds) {
    *text = nullptr;
    FormatTimeValue(value, text, type);
    return;
  }
  *text = nullptr;
  if (value == nullptr) return;
  if (IsTextType(type)) {
    *text = CopyText(static_cast<const CHAR16*>(value));
  } else if (type == VALUE_TYPE::Boolean) {
    if (CHAR16* buffer = NewText(2)) {
      buffer[0] = *static_cast<const UINT8*>(value) != 0 ? '1' : '0';
      *text = buffer;
    }
  } else if (type == VALUE_TYPE::Date) {
    EFI_TIME date;
    memcpy(&date, value, sizeof(date));
    if (CHAR16* buffer = NewText(kDateChars)) {
      // Month first, although the buffer is sized by the day-first template.
      FormatStringN(buffer, kDateChars, u"%02d/%02d/%04d", UINT64{date.Month}, UINT64{date.Day}, UINT64{date.Year});
      *text = buffer;
    }
  }
}

bool ParseHexText(const CHAR16* text, void** value) {
  if (value == nullptr) return false;
  *value = nullptr;
  if (text == nullptr) return false;
  UINT64 number = 0;
  for (const CHAR16* c = text; *c != 0; ++c) {
    const int digit = HexDigit(*c);
    if (digit < 0) return false;
    // A text that does not fit 64 bits has no value rather than a wrapped one.
    if (number >> 60 != 0) return false;
    number = number << 4 | static_cast<UINT64>(digit);
  }
  *value = NewNumber(number);
  return *value != nullptr;
}

void ParseValueText(const CHAR16* text, void** value, VALUE_TYPE type, UINT8 display) {
  if (value == nullptr) return;
  if (type == VALUE_TYPE::Boolean || type == VALUE_TYPE::Date || type == VALUE_TYPE::Time) return;
  *value = nullptr;
  if (text == nullptr) return;
  if (IsNumberType(type)) {
    if (display == static_cast<UINT8>(DisplayFlag::Hex)) {
      ParseHexText(text, value);
    } else if (display == static_cast<UINT8>(DisplayFlag::Signed) ||
               display == static_cast<UINT8>(DisplayFlag::Unsigned)) {
      *value = NewNumber(ReadDecimal(text));
    }
    return;
  }
  if (type == VALUE_TYPE::String || type == VALUE_TYPE::Text || type == VALUE_TYPE::Masked) {
    *value = CopyText(text);
  }
}

UINT16 CountValueDigits(const void* value, UINT8 display, VALUE_TYPE type) {
  UINT64 number = 0;
  ReadNumberValue(value, &number, type);
  if (number == 0) return 0;
  if (display == static_cast<UINT8>(DisplayFlag::Signed)) {
    const auto signedNumber = static_cast<INT64>(number);
    const UINT64 magnitude = signedNumber < 0 ? 0 - number : number;
    return static_cast<UINT16>(DigitCount(magnitude, 10) + (signedNumber < 0 ? 1 : 0));
  }
  if (display == static_cast<UINT8>(DisplayFlag::Unsigned)) return DigitCount(number, 10);
  if (display == static_cast<UINT8>(DisplayFlag::Hex)) return DigitCount(number, 16);
  return 0;
}
