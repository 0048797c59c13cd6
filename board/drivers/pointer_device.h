#pragma once
// The board's POINTER_DEVICE_PROTOCOL over a USB tablet. The firmware has no driver for it,
// so the board finds the tablet's USB interface itself and polls its interrupt endpoint.

#include "platform/uefi/types.h"

// Installs the protocol, bound to the first tablet found; without one the protocol still
// stands and looks again from its per-iteration entry.
EFI_STATUS InstallPointerDevice();
