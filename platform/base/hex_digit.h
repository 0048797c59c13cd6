#pragma once
// One hexadecimal digit: of a variable name, a configuration string or a number in text.

#include "platform/uefi/types.h"

enum class HexCase { Any, UpperOnly };

// The digit's value, or -1 when it is none (or lower-case where only upper-case counts).
inline int HexDigitValue(CHAR16 c, HexCase letters = HexCase::Any) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (letters == HexCase::Any && c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}
