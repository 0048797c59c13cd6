#pragma once
// The routes of an address record, added to a UDP4 or TCP4 child: both protocols take them
// through the same Routes call of the UEFI specification.

#include <string.h>

#include "platform/runtime/debug.h"
#include "platform/uefi/ip4.h"
#include "update/net/net_debug.h"
#include "update/net/net_protocols.h"

// Entries without a gateway are passed over; the first failing entry ends the walk with its
// status. `name` tells the two children's debug lines apart.
template <typename Protocol>
EFI_STATUS AddRoutes(Protocol* protocol, const NET_IP_CONFIG& route, const char* name) {
  DebugPrint("RouteTableSize=%x\n", route.RouteTableSize);
  for (UINT32 i = 0; i < route.RouteTableSize && route.RouteTable != nullptr; ++i) {
    EFI_IP4_ROUTE_TABLE entry = route.RouteTable[i];
    const EFI_IPv4_ADDRESS zero{};
    if (memcmp(&entry.GatewayAddress, &zero, sizeof(zero)) == 0) continue;
    const EFI_STATUS status =
        protocol->Routes(protocol, FALSE, &entry.SubnetAddress, &entry.SubnetMask, &entry.GatewayAddress);
    if (EFI_ERROR(status)) {
      DebugPrint("%s Add Route Fail, Status = %s\n", name, StatusName(status));
      return status;
    }
  }
  return EFI_SUCCESS;
}
