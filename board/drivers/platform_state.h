#pragma once
// The board's POST_PLATFORM_STATE_PROTOCOL and POST_SETUP_REQUEST_PROTOCOL. When the platform's
// settings were lost ("CMOSfailflag" byte 1 is 1: a cleared or flat CMOS, found by whoever
// checks it before the setup driver runs), the board tells the power-on flow and, when asked,
// lets the user choose between setup and booting with the defaults: F1 enters setup, any other
// key boots, and after kSetupRequestWaitSeconds without a key the board boots.

#include "platform/uefi/types.h"

inline constexpr UINTN kSetupRequestWaitSeconds = 10;

EFI_STATUS InstallPlatformState(void (*log)(const char* line));
