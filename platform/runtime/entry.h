#pragma once
// The image's own entry. The runtime's EfiMain keeps the service tables, runs the static
// constructors and then calls DriverMain, which each image (the driver, the board, a probe)
// defines once. Its status is the image's: an error unloads the image.

#include "platform/uefi/system_table.h"

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable);
