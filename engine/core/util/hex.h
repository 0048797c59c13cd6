#pragma once
// The hexadecimal text forms of HII configuration strings (UEFI 2.10, section 35.2.1).

#include "platform/base/hex_digit.h"
#include "platform/uefi/types.h"

// Leading hex digits to a little-endian number: the last digit is the low nibble of byte 0.
// *size receives the bytes needed; EFI_BUFFER_TOO_SMALL when the given size was smaller.
EFI_STATUS HexStringToNumberBuffer(UINT8* buffer, UINTN* size, const CHAR16* text, UINTN* digitCount);
// Four hex digits per UTF-16 character, the first two the high byte.
EFI_STATUS HexStringToWideString(CHAR16* buffer, UINTN* size, const CHAR16* text, UINTN* digitCount);
// A little-endian number to upper-case digits, most significant first, written backwards from
// endIndex (the terminator's place); *length becomes endIndex + 1.
EFI_STATUS NumberBufferToHexString(CHAR16* text, UINTN* length, const UINT8* bytes, UINTN count, UINTN endIndex);
// A question value as new hex text: more than 8 bytes is a wide string (4 digits a
// character), up to 8 bytes a little-endian number of `width` bytes.
EFI_STATUS ValueToConfigHexString(CHAR16** text, UINTN* size, const void* value, UINTN width);
// Each character as 4 lower-case digits: the form of a configuration string's NAME.
EFI_STATUS WideStringToHexString(CHAR16* text, UINTN* size, const CHAR16* string);
// Bytes in memory order as lower-case digit pairs: the form of a configuration string's PATH.
EFI_STATUS BytesToHexString(CHAR16* text, const UINT8* bytes, UINTN count);

// The number of hex digits at the start of text.
UINTN CountHexDigits(const CHAR16* text);
// Four hex digits, most significant first, as one character; false when one is no digit.
bool DecodeHexCharacter(const CHAR16* digits, CHAR16* character);
// One character as four digits, most significant first, in upper or lower case.
void EncodeHexCharacter(CHAR16 character, bool upper, CHAR16* digits);
