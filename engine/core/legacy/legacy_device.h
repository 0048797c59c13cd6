#pragma once
// One device of a legacy boot option's group, as the option record lists it: its BBS table
// index and its display name (description, class, drive location and size).

#include "platform/uefi/types.h"

inline constexpr UINTN kLegacyDeviceNameLength = 51;  // with the terminator

struct LEGACY_DEVICE_ENTRY {
  UINT16 BbsIndex;
  CHAR16 Name[kLegacyDeviceNameLength];
};
