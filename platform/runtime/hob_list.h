#pragma once
// The firmware's hand-off (HOB) list, as the configuration table publishes it.

#include <optional>
#include <span>

#include "platform/uefi/types.h"

// The list's bytes up to and with its end record, or nothing when the system table has no
// list or the walk finds no end. The end is found by walking: the hand-off table's end address
// is where the phase before left the list, and it has moved since.
std::optional<std::span<const UINT8>> FirmwareHobList();
