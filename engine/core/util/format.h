#pragma once
// The engine's UTF-16 formatter. Conversions: %s (wide string), %S and %a (8-bit string),
// %c, %g and %G (GUID by pointer, lower or upper case), %r (status name), %d %i %x %X with an
// optional '0' flag, a width (digits or '*') and 'l' for 64 bits. Every argument takes one
// 64-bit slot, so pass integers widened to 64 bits.

#include <stdarg.h>

#include "platform/uefi/types.h"

inline constexpr UINTN kFormatFailed = ~UINTN{0};

// maxChars counts characters including the terminator; 0 means no limit. The result is the
// number of characters stored before the terminator, or kFormatFailed for a NULL buffer or
// format.
UINTN FormatStringV(CHAR16* buffer, UINTN maxChars, const CHAR16* format, va_list arguments);
UINTN FormatStringN(CHAR16* buffer, UINTN maxChars, const CHAR16* format, ...);
UINTN FormatString(CHAR16* buffer, const CHAR16* format, ...);

// The name of a status, or NULL for a status without one.
const CHAR8* StatusToText(EFI_STATUS status);

// Writes the digits least significant first into scratch (then '-' and a zero byte) and
// returns the last character written, so the caller copies backwards.
CHAR8* NumberToText(INT64 value, CHAR8* scratch, UINT32 base, BOOLEAN isLong);

// Reads a field width of decimal digits; *end receives the first character after them.
INT32 ParseFormatWidth(const CHAR16* text, const CHAR16** end);
