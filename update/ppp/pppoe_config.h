#pragma once
// The PPPoE account record: the internet update writes the user name and password that were
// typed; PPPOEInit fills the rest. The two texts sit where the update writes them.

#include "platform/uefi/network.h"
#include "platform/uefi/types.h"
#include "update/ppp/ppp_link.h"

struct PPPOE_CONFIG {
  UINT8* ServiceName;
  UINT32 ServiceNameLength;
  UINT8 Reserved0[4];
  UINT8* ACName;
  UINT32 ACNameLength;
  UINT8 Reserved1[4];
  UINT8* ACCookie;
  UINT32 ACCookieLength;
  UINT32 DiscoveryTries;
  UINT16 CurrentProtocol;
  UINT16 LcpRequestLength;
  UINT16 Mru;
  UINT8 AccmOptionFlag;
  UINT8 MruOptionFlag;
  UINT8 NameLength;
  UINT8 PasswordLength;
  UINT8 Reserved2[6];
  CHAR8 Login_Name[ppp::kMaxCredentialLength + 1];
  CHAR8 Login_Password[ppp::kMaxCredentialLength + 1];
  EFI_IPv4_ADDRESS RequestedAddress;
  EFI_IPv4_ADDRESS PrimaryDns;
  EFI_IPv4_ADDRESS SecondaryDns;
};
static_assert(offsetof(PPPOE_CONFIG, Login_Name) == 64);
static_assert(offsetof(PPPOE_CONFIG, Login_Password) == 105);
static_assert(offsetof(PPPOE_CONFIG, RequestedAddress) == 146);

// Published once the session is up, so the platform's network stack can carry IP in it.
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
