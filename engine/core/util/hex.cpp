#include "engine/core/util/hex.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"

namespace {

constexpr CHAR16 kUpperDigits[] = u"0123456789ABCDEF";
constexpr CHAR16 kLowerDigits[] = u"0123456789abcdef";

// Checks the caller's room for the digits and stores the size they need.
EFI_STATUS CheckDecodeRoom(UINTN digits, UINTN* size) {
  const UINTN needed = (digits + 1) / 2;
  const UINTN given = *size;
  *size = needed;
  return given < needed ? EFI_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

}  // namespace

UINTN CountHexDigits(const CHAR16* text) {
  UINTN count = 0;
  while (HexDigitValue(text[count]) >= 0) ++count;
  return count;
}

bool DecodeHexCharacter(const CHAR16* digits, CHAR16* character) {
  UINT16 value = 0;
  for (UINTN d = 0; d < 4; ++d) {
    const int digit = HexDigitValue(digits[d]);
    if (digit < 0) return false;
    value = static_cast<UINT16>((value << 4) | digit);
  }
  *character = value;
  return true;
}

void EncodeHexCharacter(CHAR16 character, bool upper, CHAR16* digits) {
  const CHAR16* table = upper ? kUpperDigits : kLowerDigits;
  for (UINTN d = 0; d < 4; ++d) digits[d] = table[(character >> (12 - 4 * d)) & 0x0F];
}

EFI_STATUS HexStringToNumberBuffer(UINT8* buffer, UINTN* size, const CHAR16* text, UINTN* digitCount) {
  const UINTN digits = CountHexDigits(text);
  if (digits == 0) {
    *size = 0;
    return EFI_SUCCESS;
  }
  RETURN_IF_ERROR(CheckDecodeRoom(digits, size));
  memset(buffer, 0, *size);
  for (UINTN i = 0; i < digits; ++i) {
    const UINTN fromEnd = digits - 1 - i;
    const auto nibble = static_cast<UINT8>(HexDigitValue(text[i]));
    buffer[fromEnd / 2] |= (fromEnd % 2 == 0) ? nibble : static_cast<UINT8>(nibble << 4);
  }
  if (digitCount != nullptr) *digitCount = digits;
  return EFI_SUCCESS;
}

EFI_STATUS HexStringToWideString(CHAR16* buffer, UINTN* size, const CHAR16* text, UINTN* digitCount) {
  const UINTN digits = CountHexDigits(text);
  if (digits == 0) {
    *size = 0;
    return EFI_SUCCESS;
  }
  RETURN_IF_ERROR(CheckDecodeRoom(digits, size));
  // The size is in bytes: each character takes four digits.
  const UINTN characters = digits / 4;
  for (UINTN c = 0; c < characters; ++c) {
    if (!DecodeHexCharacter(text + c * 4, &buffer[c])) break;  // cannot happen: all were counted as digits
  }
  if (digitCount != nullptr) *digitCount = digits;
  return EFI_SUCCESS;
}

EFI_STATUS NumberBufferToHexString(CHAR16* text, UINTN* length, const UINT8* bytes, UINTN count, UINTN endIndex) {
  text[endIndex] = 0;
  *length = endIndex + 1;
  UINTN position = endIndex;
  for (UINTN i = 0; i < count && position >= 2; ++i) {
    text[--position] = kUpperDigits[bytes[i] & 0x0F];
    text[--position] = kUpperDigits[bytes[i] >> 4];
  }
  return EFI_SUCCESS;
}

EFI_STATUS ValueToConfigHexString(CHAR16** text, UINTN* size, const void* value, UINTN width) {
  if (width > 8) {
    // A string value: copied first so that it is terminated whatever the caller passed.
    // An odd width still leaves a whole zero character behind the copied bytes.
    auto* copy = static_cast<CHAR16*>(PoolAllocZero(width + 3));
    if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
    memcpy(copy, value, width);
    const UINTN characters = StringLength(copy);
    *size = characters * 8 + 2;
    *text = static_cast<CHAR16*>(PoolAllocZero(*size));
    if (*text == nullptr) {
      IgnoreStatus(FreePoolAndClear(&copy));
      return EFI_OUT_OF_RESOURCES;
    }
    for (UINTN c = 0; c < characters; ++c) EncodeHexCharacter(copy[c], true, *text + c * 4);
    IgnoreStatus(FreePoolAndClear(&copy));
    return EFI_SUCCESS;
  }
  *size = width * 4 + 2;
  *text = static_cast<CHAR16*>(PoolAllocZero(*size));
  if (*text == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN length = 0;
  return NumberBufferToHexString(*text, &length, static_cast<const UINT8*>(value), width, width * 2);
}

EFI_STATUS WideStringToHexString(CHAR16* text, UINTN* size, const CHAR16* string) {
  const UINTN characters = StringLength(string);
  const UINTN needed = characters * 8 + 2;
  const UINTN given = *size;
  *size = needed;
  if (given < needed) return EFI_BUFFER_TOO_SMALL;
  for (UINTN c = 0; c < characters; ++c) EncodeHexCharacter(string[c], false, text + c * 4);
  text[characters * 4] = 0;
  return EFI_SUCCESS;
}

EFI_STATUS BytesToHexString(CHAR16* text, const UINT8* bytes, UINTN count) {
  for (UINTN i = 0; i < count; ++i) {
    text[i * 2] = kLowerDigits[bytes[i] >> 4];
    text[i * 2 + 1] = kLowerDigits[bytes[i] & 0x0F];
  }
  text[count * 2] = 0;
  return EFI_SUCCESS;
}
