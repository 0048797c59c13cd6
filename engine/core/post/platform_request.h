#pragma once
// Other drivers' say in the power-on flow: a platform-state driver and a setup-request driver
// may ask for interactive setup (after a failed memory or CMOS check, say). Only the members
// and bytes used here are fixed; the rest of their interfaces are those drivers' own.

#include <stddef.h>

#include "platform/uefi/types.h"

struct POST_PLATFORM_STATE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x3EBBF3E6, 0x455B, 0x4526, {0x86, 0x45, 0xAE, 0x5D, 0xF3, 0x27, 0xFB, 0xCD}};
  UINT8 State;
  UINT8 SetupRequested;
  UINT8 RecoveryRequested;
  UINT8 Reserved[5];
  void* Reserved1;
  void* Reserved2;
  void* Reserved3;
  void(EFIAPI* Prepare)();
};
static_assert(offsetof(POST_PLATFORM_STATE_PROTOCOL, SetupRequested) == 1);
static_assert(offsetof(POST_PLATFORM_STATE_PROTOCOL, Prepare) == 4 * sizeof(void*));

struct POST_SETUP_REQUEST_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xE9B69347, 0x0A01, 0x43BE, {0x99, 0xC1, 0x85, 0xC0, 0xE1, 0x46, 0xD4, 0xE0}};
  EFI_STATUS(EFIAPI* Applies)(POST_PLATFORM_STATE_PROTOCOL* state);
  EFI_STATUS(EFIAPI* AskForSetup)(UINT8* enter);
};

// The value that AskForSetup answers for "enter setup".
inline constexpr EFI_STATUS kSetupRequestEnter = EFI_STATUS{0x88000001};

// Signals the start of the flow and lets the two drivers ask for setup.
void ApplyPlatformSetupRequest();
