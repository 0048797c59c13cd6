#pragma once
// USER_PASSWORD_PROTOCOL: the platform's say on the setup user password at power-on. The
// setup driver reads only the first field and byte 69.

#include <cstddef>

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

struct USER_PASSWORD_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x0302CB4F, 0xAF05, 0x4A16, {0x99, 0xA9, 0x31, 0xAD, 0xCF, 0x87, 0x08, 0x90}};

  // Non-zero when the platform has checked the user password itself.
  UINT32 PlatformChecked;
  // Who set the password, for the platform's own screens.
  CHAR16 OwnerName[32];
  UINT8 Reserved;
  // 1: ask for the user password at every power-on, whatever else says.
  UINT8 AlwaysAsk;
  UINT8 Reserved2[2];
};
static_assert(offsetof(USER_PASSWORD_PROTOCOL, AlwaysAsk) == 69);
