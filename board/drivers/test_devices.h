#pragma once
// The board's optional test devices, off unless the variable "BoardTestDevices" turns them on:
// byte 0 the number of lockable drives (at most 2), byte 1 non-zero for the driver that
// reports a sick controller, byte 2 non-zero for a platform that checks the user password
// itself at power-on (its USER_PASSWORD_PROTOCOL says so).

#include "platform/uefi/types.h"

inline constexpr EFI_GUID kBoardTestDevicesGuid = {
    0x5B1E7C40, 0x2A9D, 0x4F63, {0x8C, 0x17, 0x3E, 0x90, 0xA2, 0x4D, 0x6B, 0x21}};
inline constexpr const CHAR16* kBoardTestDevicesName = u"BoardTestDevices";

struct BOARD_TEST_DEVICES {
  UINT8 LockableDrives;
  UINT8 SickDriver;
  UINT8 PlatformChecksUserPassword;
};

// Absent: everything off; a shorter variable leaves the devices it does not reach off.
BOARD_TEST_DEVICES ReadBoardTestDevices();
