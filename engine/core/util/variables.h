#pragma once
// EFI variable reads into pool buffers.

#include "platform/uefi/types.h"

// GetVariable into *buffer, which is replaced by a larger pool buffer when too small. A NULL
// *buffer starts with size 0.
EFI_STATUS ReadEfiVariable(const CHAR16* name, const EFI_GUID* vendorGuid, UINT32* attributes, UINTN* size,
                           void** buffer);
// The whole variable in a new zero-filled buffer one byte longer than the data; *size must be
// 0 on entry and receives the data size. NULL when the variable is absent or unreadable.
void* ReadVariableToBuffer(const CHAR16* name, const EFI_GUID* vendorGuid, UINT32* attributes, UINTN* size);
