#pragma once
// The record that the setup driver's PPPoE client publishes once its session is up, so that
// the platform's network stack can carry IP inside the session.

#include <stddef.h>

#include "platform/uefi/types.h"

#pragma pack(push, 1)
struct PEXU_PPPOE_DATA {
  static constexpr EFI_GUID kGuid = {0xA9ED37BF, 0x4A20, 0x469B, {0x86, 0xC2, 0xB9, 0x0F, 0xB6, 0xF3, 0xF7, 0xF4}};

  UINT8 Active;
  UINT8 ClientMac[6];
  UINT8 ServerMac[6];
  UINT8 Reserved0;
  UINT16 EtherType;  // 0x8864 in host order
  UINT8 VersionType;
  UINT8 Code;
  UINT16 SessionId;  // as received, network order
  UINT8 PppProtocol;
  UINT8 Reserved1;
};
#pragma pack(pop)
static_assert(offsetof(PEXU_PPPOE_DATA, EtherType) == 14);
static_assert(offsetof(PEXU_PPPOE_DATA, SessionId) == 18);
static_assert(sizeof(PEXU_PPPOE_DATA) == 22);
