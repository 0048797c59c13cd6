// The cable connection: DHCP on one interface through the platform's DHCP4, leaving only the
// filled address record behind.

#include <string.h>

#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "platform/base/owners.h"
#include "platform/runtime/debug.h"
#include "platform/uefi/dhcp4.h"
#include "update/net/net_child.h"
#include "update/net/net_debug.h"
#include "update/net/net_protocols.h"
#include "update/net/net_wait.h"

namespace {

// DHCP4 gives up on its own after its retries; this bounds the wait should it never signal.
constexpr UINT64 kDhcpWaitMicroseconds = 11 * kMicrosecondsPerSecond;
constexpr UINT8 kOptionParameterRequestList = 55;
constexpr UINT8 kOptionSubnetMask = 1;
constexpr UINT8 kOptionRouter = 3;
constexpr UINT8 kOptionDomainNameServer = 6;

void PrintAddress(const EFI_IPv4_ADDRESS& a) {
  DebugPrint("    %d.%d.%d.%d\n", a.Addr[0], a.Addr[1], a.Addr[2], a.Addr[3]);
}

EFI_STATUS ConfigureAndStart(EFI_DHCP4_PROTOCOL* dhcp, EFI_DHCP4_MODE_DATA& mode, EventOwner& done,
                             volatile UINT8& doneFlag) {
  // The configuration that the driver reports, with only the option list replaced.
  struct {
    UINT8 opCode;
    UINT8 length;
    UINT8 data[3];
  } request = {kOptionParameterRequestList, 3, {kOptionSubnetMask, kOptionRouter, kOptionDomainNameServer}};
  EFI_DHCP4_PACKET_OPTION* options[] = {reinterpret_cast<EFI_DHCP4_PACKET_OPTION*>(&request)};
  EFI_DHCP4_CONFIG_DATA config = mode.ConfigData;
  config.OptionCount = 1;
  config.OptionList = options;
  EFI_STATUS status = dhcp->Configure(dhcp, &config);
  if (EFI_ERROR(status)) {
    DebugPrint("Cable_Init DHCP configurature fail -%s!\n", StatusName(status));
    return status;
  }
  doneFlag = 0;
  status = CreateFlagEvent(doneFlag, done);
  if (EFI_ERROR(status)) {
    DebugPrint("Cable_Init create event fail -%s!\n", StatusName(status));
    return status;
  }
  status = dhcp->Start(dhcp, done.Get());
  if (EFI_ERROR(status)) {
    DebugPrint("Cable_Init start fail -%s!\n", StatusName(status));
    return status;
  }
  status = PollUntil(
      kDhcpWaitMicroseconds, [&] { return doneFlag != 0; }, [] {});
  if (EFI_ERROR(status)) DebugPrint("Cable_Init timeout fail -%s!\n", StatusName(status));
  return status;
}

}  // namespace

EFI_STATUS EFIAPI Cable_DeviceHandle(NET_CABLE_PROTOCOL* self, UINTN* handleCount, EFI_HANDLE** handleBuffer) {
  const EFI_STATUS status =
      gBS->LocateHandleBuffer(ByProtocol, &EFI_DHCP4_PROTOCOL::kServiceBindingGuid, nullptr, handleCount, handleBuffer);
  if (EFI_ERROR(status)) DebugPrint("Locate Handle Buffer support Ip4 Config2 = %s\n", StatusName(status));
  return status;
}

EFI_STATUS EFIAPI Cable_Init(NET_CABLE_PROTOCOL* self, EFI_HANDLE controller, NET_IP_CONFIG* ipConfig) {
  if (self == nullptr || controller == nullptr || ipConfig == nullptr) {
    DebugPrint("Cable_Init invalid parameters!\n");
    return EFI_INVALID_PARAMETER;
  }
  NetChild<EFI_DHCP4_PROTOCOL> dhcp;
  EFI_STATUS status = dhcp.Create(controller, self->ImageHandle);
  if (EFI_ERROR(status)) {
    if (dhcp.FailedStep() == ChildStep::OpenProtocol) {
      DebugPrint("Cable_Init open protocol fail -%s!\n", StatusName(status));
    } else {
      DebugPrint("Cable_Init create service child fail -%s!\n", StatusName(status));
    }
    return status;
  }
  EventOwner done;
  volatile UINT8 doneFlag = 0;
  EFI_DHCP4_MODE_DATA mode{};
  status = dhcp->GetModeData(dhcp.Get(), &mode);
  if (EFI_ERROR(status)) return status;
  if (mode.State == Dhcp4Bound) {
    DebugPrint("Cable_Init DHCP already complete!\n");
  } else {
    RETURN_IF_ERROR(ConfigureAndStart(dhcp.Get(), mode, done, doneFlag));
    mode = {};
    RETURN_IF_ERROR(dhcp->GetModeData(dhcp.Get(), &mode));
  }
  // The completion event fires on failure too: only a bound lease fills the record.
  if (mode.State != Dhcp4Bound) {
    DebugPrint("Cable_Init DHCP not bound, state %d!\n", static_cast<int>(mode.State));
    return EFI_NO_MAPPING;
  }
  auto* route = PoolAllocZeroArray<EFI_IP4_ROUTE_TABLE>(1);
  if (route == nullptr) return EFI_OUT_OF_RESOURCES;
  route->GatewayAddress = mode.RouterAddress;
  ipConfig->StationAddress = mode.ClientAddress;
  ipConfig->SubnetMask = mode.SubnetMask;
  ipConfig->RouteTableSize = 1;
  ipConfig->RouteTable = route;
  DebugPrint("Cable_Init start success:\n");
  PrintAddress(mode.ClientAddress);
  PrintAddress(mode.SubnetMask);
  PrintAddress(mode.RouterAddress);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Cable_Stop(NET_CABLE_PROTOCOL*) { return EFI_SUCCESS; }

NET_CABLE_PROTOCOL gNetCableProtocol = {nullptr, Cable_DeviceHandle, Cable_Init, Cable_Stop};
