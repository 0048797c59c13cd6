#pragma once
// UTF-16 and 8-bit strings of the engine: zero-terminated; lengths in characters, sizes in
// bytes. Functions that return a new string hand over a pool buffer that the caller frees.

#include "platform/uefi/types.h"

UINTN StringLength(const CHAR16* s);
UINTN AsciiStringLength(const CHAR8* s);
// Size in bytes including the terminator.
UINTN StringSize(const CHAR16* s);

// Appends source behind destination; the caller guarantees room.
void AppendString(CHAR16* destination, const CHAR16* source);
// 0 when the first n characters agree or both strings end together; else the difference of
// the first differing characters as unsigned 16-bit values.
INT32 CompareStringN(const CHAR16* a, const CHAR16* b, UINTN n);
INT32 CompareString(const CHAR16* a, const CHAR16* b);
// First occurrence of pattern in text; an empty pattern matches at the start.
const CHAR16* FindString(const CHAR16* text, const CHAR16* pattern);
// Characters a to z among the first count become A to Z, in place; stops at a terminator.
// Passwords and the forms' case-blind string operators see only these letters as cased.
void UpcaseStringN(CHAR16* text, UINTN count);

CHAR16* DuplicateString(const CHAR16* s);
CHAR8* DuplicateAsciiString(const CHAR8* s);
CHAR16* AsciiToWideStringAlloc(const CHAR8* s);
CHAR8* WideToAsciiStringAlloc(const CHAR16* s);

enum class NumberMode : UINT32 { Decimal = 10, Hexadecimal = 16, SignedDecimal = 32 };
// Digits up to the first other character, without overflow check; an unknown mode gives 0.
UINT64 ParseNumberString(const CHAR16* text, UINT32 mode);

// The value with "%d", or "0%d" below 10, into a buffer of 10 characters.
CHAR16* FormatTwoDigitNumber(UINT64 value, CHAR16* buffer);

// Overwrites the characters with zeros, frees the string and clears the pointer (passwords).
void ZeroAndFreeString(CHAR16** string);

// Colour escapes come in two forms: ESC '[' ... 'm', and the literal characters "\x1b[" ... 'm'
// that some drivers put in their strings. The opening at p (2 or 5 characters), 0 when none
// starts there before end.
UINTN ColorEscapeOpening(const CHAR16* p, const CHAR16* end);
// Copies the length characters of text to copy (room for length + 1) without their colour
// escapes of either form, and terminates it; an escape without its 'm' stays as text. Gives the
// length of the copy.
UINTN CopyWithoutColorEscapes(const CHAR16* text, UINTN length, CHAR16* copy);

// Keeps the last colour escape (ESC '[' ... 'm') of a line in a 12-character buffer.
inline constexpr UINTN kColorEscapeLength = 12;
void CopyOpenColorEscape(const CHAR16* line, CHAR16 (*escape)[kColorEscapeLength]);
