// The DNS client: one A query over one UDP4 child toward the chosen server, port 53.

#include <string.h>

#include <new>

#include "build_settings.h"
#include "platform/base/owners.h"
#include "platform/runtime/debug.h"
#include "platform/uefi/udp4.h"
#include "update/net/dns_message.h"
#include "update/net/net_child.h"
#include "update/net/net_debug.h"
#include "update/net/net_protocols.h"
#include "update/net/net_routes.h"
#include "update/net/net_wait.h"
#include "update/net/time_random.h"

EFI_IPv4_ADDRESS gNetStationAddress;
EFI_IPv4_ADDRESS gNetDnsServerAddress;
EFI_IPv4_ADDRESS gResolvedServerAddress;

namespace {

constexpr UINT64 kDnsWaitMicroseconds = 10 * kMicrosecondsPerSecond;
constexpr UINT8 kTimeToLive = 64;
constexpr size_t kMaxResponse = 512;

}  // namespace

class DnsState {
 public:
  NET_IP_CONFIG* route = nullptr;
  EFI_HANDLE imageHandle = nullptr;
  EFI_HANDLE controllerHandle = nullptr;
  EFI_IPv4_ADDRESS stationAddress{};
  EFI_IPv4_ADDRESS subnetMask{};
  EFI_IPv4_ADDRESS serverAddress{};
  UINT16 transactionId = 0;
  NetChild<EFI_UDP4_PROTOCOL> udp;
  EFI_UDP4_CONFIG_DATA config{};
  EFI_UDP4_SESSION_DATA endpoint{};
  EventOwner transmitEvent;
  EventOwner receiveEvent;
  volatile UINT8 txFlag = 0;
  volatile UINT8 rxFlag = 0;

  EFI_STATUS Transmit(std::span<const UINT8> message);
  EFI_STATUS Receive(UINT8 (&response)[kMaxResponse], size_t* length);
  EFI_STATUS Resolve(const CHAR8* hostName, const char* traceName);
};

namespace {

// A token still posted when its wait ends would complete into our stack later: take it back.
template <typename Token>
void Abandon(EFI_UDP4_PROTOCOL* udp, Token& token) {
  IgnoreStatus(udp->Cancel(udp, &token));
}

}  // namespace

EFI_STATUS DnsState::Transmit(std::span<const UINT8> message) {
  DebugPrint("Udp4Pack->TxData.DataLength = %d\n", static_cast<int>(message.size()));
  EFI_UDP4_TRANSMIT_DATA data{};
  data.UdpSessionData = &endpoint;
  data.DataLength = static_cast<UINT32>(message.size());
  data.FragmentCount = 1;
  data.FragmentTable[0] = {static_cast<UINT32>(message.size()), const_cast<UINT8*>(message.data())};
  EFI_UDP4_COMPLETION_TOKEN token{};
  token.Event = transmitEvent.Get();
  token.Status = EFI_NOT_READY;
  token.Packet.TxData = &data;
  txFlag = 0;
  RETURN_IF_ERROR(udp->Transmit(udp.Get(), &token));
  const EFI_STATUS waited = PollUntil(
      kDnsWaitMicroseconds, [&] { return txFlag != 0; }, [&] { IgnoreStatus(udp->Poll(udp.Get())); });
  if (EFI_ERROR(waited)) {
    Abandon(udp.Get(), token);
    return waited;
  }
  txFlag = 0;
  return token.Status;
}

EFI_STATUS DnsState::Receive(UINT8 (&response)[kMaxResponse], size_t* length) {
  DebugPrint("UDPReceive()\n");
  EFI_UDP4_COMPLETION_TOKEN token{};
  token.Event = receiveEvent.Get();
  token.Status = EFI_NOT_READY;
  rxFlag = 0;
  EFI_STATUS status = udp->Receive(udp.Get(), &token);
  if (EFI_ERROR(status)) {
    DebugPrint("DNSReceive failed: %s\n", StatusName(status));
    return status;
  }
  status = PollUntil(
      kDnsWaitMicroseconds, [&] { return rxFlag != 0; }, [&] { IgnoreStatus(udp->Poll(udp.Get())); });
  if (EFI_ERROR(status)) {
    Abandon(udp.Get(), token);
    return status;
  }
  rxFlag = 0;
  if (EFI_ERROR(token.Status)) return token.Status;
  EFI_UDP4_RECEIVE_DATA* data = token.Packet.RxData;
  if (data == nullptr) return EFI_PROTOCOL_ERROR;
  *length = 0;
  for (UINT32 i = 0; i < data->FragmentCount; ++i) {
    const EFI_UDP4_FRAGMENT_DATA& fragment = data->FragmentTable[i];
    const size_t room = kMaxResponse - *length;
    const size_t count = fragment.FragmentLength < room ? fragment.FragmentLength : room;
    memcpy(response + *length, fragment.FragmentBuffer, count);
    *length += count;
  }
  // The datagram belongs to the UDP4 driver until it is given back.
  IgnoreStatus(gBS->SignalEvent(data->RecycleSignal));
  return EFI_SUCCESS;
}

EFI_STATUS DnsState::Resolve(const CHAR8* hostName, const char* traceName) {
  transactionId = static_cast<UINT16>(TimeBasedRandom());
  DebugPrint("%s TransactionID = %X\n", traceName, transactionId);
  const auto query = dns::BuildQuery(hostName, transactionId);
  if (!query) {
    DebugPrint("DNS name cannot be sent\n");
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS status = Transmit({query->bytes, query->length});
  if (EFI_ERROR(status)) {
    DebugPrint("DNSTransmit Fail\n");
    return status;
  }
  DebugPrint("DNS Receive\n");
  UINT8 response[kMaxResponse];
  size_t length = 0;
  status = Receive(response, &length);
  if (EFI_ERROR(status)) {
    DebugPrint("DNS Receive Fail: %s\n", StatusName(status));
    return status;
  }
  DebugPrint("RxData size = %d\n", static_cast<int>(length));
  // A response that answers nothing is an error status, never a warning code: callers test
  // with EFI_ERROR, and a warning would send them on to an address that was never resolved.
  const dns::Answer answer = dns::CheckResponse(*query, {response, length});
  switch (answer.verdict) {
    case dns::Verdict::Address:
      gResolvedServerAddress = answer.address;
      DebugPrint("RemoteIP = %d.%d.%d.%d\n", answer.address.Addr[0], answer.address.Addr[1], answer.address.Addr[2],
                 answer.address.Addr[3]);
      return EFI_SUCCESS;
    case dns::Verdict::WrongId:
      DebugPrint("Transaction ID wrong!\n");
      return EFI_PROTOCOL_ERROR;
    case dns::Verdict::NotStandardResponse:
      DebugPrint("Query error: not standard query!\n");
      return EFI_PROTOCOL_ERROR;
    case dns::Verdict::WrongQuestionCount:
      DebugPrint("question count wrong!\n");
      return EFI_PROTOCOL_ERROR;
    case dns::Verdict::WrongQuestion:
      DebugPrint("question query wrong!\n");
      return EFI_PROTOCOL_ERROR;
    case dns::Verdict::NotTypeAClassIn:
      DebugPrint("Not Type A,Class IN!\n");
      return EFI_PROTOCOL_ERROR;
    case dns::Verdict::Truncated:
      DebugPrint("DNS response truncated!\n");
      return EFI_PROTOCOL_ERROR;
    case dns::Verdict::NoAddress:
      break;
  }
  DebugPrint("no IP answer!\n");
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI DNS_DeviceHandle(NET_DNS_PROTOCOL*, UINTN* handleCount, EFI_HANDLE** handleBuffer) {
  const EFI_STATUS status =
      gBS->LocateHandleBuffer(ByProtocol, &EFI_UDP4_PROTOCOL::kServiceBindingGuid, nullptr, handleCount, handleBuffer);
  if (EFI_ERROR(status)) DebugPrint("DNS : Locate Handle Buffer = %s\n", StatusName(status));
  return status;
}

EFI_STATUS EFIAPI DNS_Init(NET_DNS_PROTOCOL* self, DnsState** state, const EFI_IPv4_ADDRESS* subnetMask) {
  DebugPrint("DNS Init Start\n");
  if (self == nullptr || state == nullptr || subnetMask == nullptr) return EFI_INVALID_PARAMETER;
  auto* dns = new (std::nothrow) DnsState;
  if (dns == nullptr) {
    DebugPrint("Allocate memory fail\n");
    return EFI_OUT_OF_RESOURCES;
  }
  dns->stationAddress = gNetStationAddress;
  dns->subnetMask = *subnetMask;
  dns->serverAddress = gNetDnsServerAddress;
  dns->imageHandle = self->ImageHandle;
  dns->controllerHandle = self->ControllerHandle;
  *state = dns;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DNS_Connect(NET_DNS_PROTOCOL*, EFI_HANDLE deviceHandle, NET_IP_CONFIG* routeInfo, DnsState* dns) {
  if (deviceHandle == nullptr || dns == nullptr) return EFI_ABORTED;
  DebugPrint("DNS Connect start\n");
  dns->route = routeInfo;
  EFI_STATUS status = dns->udp.Create(deviceHandle, dns->imageHandle);
  if (EFI_ERROR(status)) {
    DebugPrint("Open Udp4 Protocol Fail\n");
    return status;
  }
  status = CreateFlagEvent(dns->txFlag, dns->transmitEvent);
  if (!EFI_ERROR(status)) status = CreateFlagEvent(dns->rxFlag, dns->receiveEvent);
  if (EFI_ERROR(status)) {
    DebugPrint("Initialize UDP4 Instance Data Fail\n");
    IgnoreStatus(dns->udp.Destroy());
    return status;
  }
  EFI_UDP4_CONFIG_DATA& config = dns->config;
  config = {};
  config.AcceptBroadcast = TRUE;
  config.AllowDuplicatePort = TRUE;
  config.TimeToLive = kTimeToLive;
  config.StationAddress = dns->stationAddress;
  config.SubnetMask = dns->subnetMask;
  config.RemoteAddress = dns->serverAddress;
  config.RemotePort = dns::kServerPort;
  DebugPrint("SubnetMask = %d.%d.%d.%d \n", config.SubnetMask.Addr[0], config.SubnetMask.Addr[1],
             config.SubnetMask.Addr[2], config.SubnetMask.Addr[3]);
  status = dns->udp->Configure(dns->udp.Get(), &config);
  if (EFI_ERROR(status)) {
    DebugPrint("UDP Configure Fail\n");
    DebugPrint("Configure UDP4 Instance Fail\n");
    return status;
  }
  if (routeInfo != nullptr) {
    DebugPrint("DNS Route\n");
    status = AddRoutes(dns->udp.Get(), *routeInfo, "Udp");
    if (EFI_ERROR(status)) {
      DebugPrint("DNS add route table fail\n");
      return status;
    }
  }
  RETURN_IF_ERROR(dns->udp->GetModeData(dns->udp.Get(), &config, nullptr, nullptr, nullptr));
  dns->endpoint.SourceAddress = dns->stationAddress;
  dns->endpoint.SourcePort = config.StationPort;
  dns->endpoint.DestinationAddress = dns->serverAddress;
  dns->endpoint.DestinationPort = dns::kServerPort;
  DebugPrint("DNSptr->Udp4CfgData->StationPort=%d\n", config.StationPort);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DNS_GetIPbyName(NET_DNS_PROTOCOL*, DnsState* dns, const CHAR8* hostName) {
  if (dns == nullptr || dns->udp.Get() == nullptr) return EFI_NOT_STARTED;
  return dns->Resolve(hostName, "DNS_GetIPbyName");
}

EFI_STATUS EFIAPI DNS_GetIdxIPbyName(NET_DNS_PROTOCOL*, DnsState* dns) {
  if (dns == nullptr || dns->udp.Get() == nullptr) return EFI_NOT_STARTED;
  return dns->Resolve(kUpdateServer, "DNS_GetIdxIPbyName");
}

void FreeDnsState(DnsState* state) { delete state; }

NET_DNS_PROTOCOL gNetDnsProtocol = {nullptr,     nullptr,         DNS_DeviceHandle,  DNS_Init,
                                    DNS_Connect, DNS_GetIPbyName, DNS_GetIdxIPbyName};
