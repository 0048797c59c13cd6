#pragma once
// The first two slots of the setup driver's POST_SERVICES_PROTOCOL, as the board calls them:
// the whole power-on flow, which does not return while an option boots, and a POST message.
// The protocol's other sixteen slots are the setup driver's own business.

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

struct POST_SERVICES_ENTRY {
  static constexpr EFI_GUID kGuid = {0x8A91B1E1, 0x56C7, 0x4ADC, {0xAB, 0xEB, 0x1C, 0x2C, 0xA1, 0x72, 0x9E, 0xFF}};

  EFI_STATUS(EFIAPI* RunPostAndBoot)();
  EFI_STATUS(EFIAPI* PrintPostMessage)(const CHAR16* text);
};
