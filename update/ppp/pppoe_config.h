#pragma once
// The PPPoE account record: the internet update writes the user name and password that were
// typed; PPPOEInit fills the rest. The two texts sit where the update writes them.

#include "platform/protocols/pppoe_data.h"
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
