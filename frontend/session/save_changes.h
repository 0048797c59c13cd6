#pragma once
// Writes every cached setting to its store (the save-and-exit actions and the change review
// call it). The boot and driver orders also set the options' active bits.

#include "platform/uefi/types.h"

// EFI_ABORTED, with nothing written, when a no-submit condition holds; else the first failed
// store's status (every slot is still tried), or success.
EFI_STATUS SaveSetupChanges();
