#pragma once
// UDP4 of a fake interface, toward a DNS server that the test scripts: each datagram sent is
// recorded and answered (or not) by the script, and the answer waits for a posted receive.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uefi/udp4.h"
#include "tests/fake/bound_protocol.h"

struct FakeDnsServer {
  using Bytes = std::vector<UINT8>;
  // Answers one query; nothing means the server stays silent.
  std::function<std::optional<Bytes>(const Bytes& query)> answer;
  std::vector<Bytes> queries;
  std::vector<EFI_UDP4_CONFIG_DATA> configurations;
  std::vector<EFI_IP4_ROUTE_TABLE> routes;
};

class FakeUdp4Child {
 public:
  static constexpr EFI_GUID kProtocolGuid = EFI_UDP4_PROTOCOL::kGuid;
  static constexpr UINT16 kAssignedPort = 49152;
  explicit FakeUdp4Child(FakeDnsServer& server);
  ~FakeUdp4Child();
  EFI_UDP4_PROTOCOL* Protocol() { return &bound_.protocol; }

 private:
  static EFI_STATUS EFIAPI GetModeData(EFI_UDP4_PROTOCOL* self, EFI_UDP4_CONFIG_DATA* config, EFI_IP4_MODE_DATA*,
                                       EFI_MANAGED_NETWORK_CONFIG_DATA*, EFI_SIMPLE_NETWORK_MODE*);
  static EFI_STATUS EFIAPI Configure(EFI_UDP4_PROTOCOL* self, EFI_UDP4_CONFIG_DATA* config);
  static EFI_STATUS EFIAPI Routes(EFI_UDP4_PROTOCOL* self, BOOLEAN deleteRoute, EFI_IPv4_ADDRESS* subnet,
                                  EFI_IPv4_ADDRESS* mask, EFI_IPv4_ADDRESS* gateway);
  static EFI_STATUS EFIAPI Transmit(EFI_UDP4_PROTOCOL* self, EFI_UDP4_COMPLETION_TOKEN* token);
  static EFI_STATUS EFIAPI Receive(EFI_UDP4_PROTOCOL* self, EFI_UDP4_COMPLETION_TOKEN* token);
  static EFI_STATUS EFIAPI Cancel(EFI_UDP4_PROTOCOL* self, EFI_UDP4_COMPLETION_TOKEN* token);
  static EFI_STATUS EFIAPI Poll(EFI_UDP4_PROTOCOL* self);
  static void EFIAPI Recycled(EFI_EVENT event, void* context);
  void Deliver();

  struct Datagram {
    std::vector<UINT8> bytes;
    EFI_UDP4_RECEIVE_DATA data{};
    EFI_EVENT recycle = nullptr;
  };

  BoundProtocol<EFI_UDP4_PROTOCOL, FakeUdp4Child> bound_;
  FakeDnsServer& server_;
  std::optional<EFI_UDP4_CONFIG_DATA> config_;
  std::deque<std::vector<UINT8>> answers_;
  EFI_UDP4_COMPLETION_TOKEN* receive_ = nullptr;
  std::vector<std::unique_ptr<Datagram>> delivered_;
};
