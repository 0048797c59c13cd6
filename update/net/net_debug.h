#pragma once
// The network client's debug lines name statuses; the platform's debug print is printf-like
// and has no conversion for them.

#include "engine/core/util/format.h"
#include "platform/uefi/network.h"
#include "platform/uefi/types.h"

// The engine's table knows the general codes; the network's own are named here.
inline const char* StatusName(EFI_STATUS status) {
  if (const CHAR8* name = StatusToText(status)) return name;
  struct Named {
    EFI_STATUS status;
    const char* name;
  };
  static constexpr Named kNetwork[] = {
      {EFI_NETWORK_UNREACHABLE, "EFI_NETWORK_UNREACHABLE"},
      {EFI_HOST_UNREACHABLE, "EFI_HOST_UNREACHABLE"},
      {EFI_PROTOCOL_UNREACHABLE, "EFI_PROTOCOL_UNREACHABLE"},
      {EFI_PORT_UNREACHABLE, "EFI_PORT_UNREACHABLE"},
      {EFI_CONNECTION_FIN, "EFI_CONNECTION_FIN"},
      {EFI_CONNECTION_RESET, "EFI_CONNECTION_RESET"},
      {EFI_CONNECTION_REFUSED, "EFI_CONNECTION_REFUSED"},
  };
  for (const Named& named : kNetwork) {
    if (named.status == status) return named.name;
  }
  return "Unknown Status";
}
