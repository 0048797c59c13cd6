#pragma once
// Dotted-quad text, as the fixed-address fields and the PPPoE mask give it.

#include <optional>

#include "platform/uefi/network.h"
#include "platform/uefi/types.h"

inline constexpr size_t kIpTextCapacity = 128;

// Blanks (space, tab, CR, LF) may lead and follow, and numbers may have leading zeros; a
// number above 255, a missing part or a text of kIpTextCapacity characters or more gives
// nothing.
std::optional<EFI_IPv4_ADDRESS> ParseIpv4Text(const CHAR16* text);
