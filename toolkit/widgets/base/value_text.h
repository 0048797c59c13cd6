#pragma once
// A widget's value as the text it shows, and typed text back as a value. Every text and value
// returned is a new pool buffer that the caller owns (FreePoolAndClear); none means no text.

#include "toolkit/widgets/base/value_types.h"

// Writes a new text, or none for a type that has no text.
void FormatValueText(const void* value, CHAR16** text, VALUE_TYPE type, UINT8 display);
// Writes a new value (numbers as 8 bytes holding the 64-bit result, strings as a copy), or
// none; for the boolean, date and time types it writes nothing at all.
void ParseValueText(const CHAR16* text, void** value, VALUE_TYPE type, UINT8 display);
// The number branch of FormatValueText: none for a type that is not a number.
void FormatNumberValue(const void* value, CHAR16** text, VALUE_TYPE type, UINT8 display);
// The time branch for Time and TimeNoSeconds; nothing written for other types.
void FormatTimeValue(const void* value, CHAR16** text, VALUE_TYPE type);
// Decimal text of any signed 64-bit value into a buffer of at least 21 characters.
inline constexpr UINTN kNumberTextChars = 21;
void Int64ToDecimalText(INT64 value, CHAR16* buffer);
// Widens a number of the type into 64 bits; `out` is left alone for other types.
void ReadNumberValue(const void* value, UINT64* out, VALUE_TYPE type);
// Digits the number needs under the display flag (a minus sign counts for signed decimal);
// zero has none.
UINT16 CountValueDigits(const void* value, UINT8 display, VALUE_TYPE type);
// Hexadecimal digits into a new 8-byte value; false, with none written, on any other character.
bool ParseHexText(const CHAR16* text, void** value);
