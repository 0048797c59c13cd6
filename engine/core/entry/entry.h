#pragma once
// The driver's entry and the release of what a setup run holds.

#include "platform/uefi/system_table.h"

// The handle that carries the engine's installed protocols.
extern EFI_HANDLE gEngineProtocolHandle;

EFI_STATUS SetupEngineEntryPoint(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable);

// Gives back the setup run's resources and returns `status` unchanged, so a caller can return
// its result through it.
EFI_STATUS ReleaseSetupResources(EFI_STATUS status);
