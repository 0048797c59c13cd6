#pragma once
// TCP4 of a fake interface, connected to an HTTP server that the test scripts: each request
// is answered with the script's segments, handed out one per receive, and then the server
// closes, keeps the connection open, or stalls.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/uefi/tcp4.h"
#include "tests/fake/bound_protocol.h"

struct FakeHttpServer {
  enum class After { KeepOpen, Close };
  struct Reply {
    std::vector<std::string> segments;
    After after = After::KeepOpen;
  };
  // Answers one request.
  std::function<Reply(const std::string& request)> answer;
  bool refuseConnection = false;
  bool ignoreClose = false;
  std::vector<std::string> requests;
  std::vector<EFI_TCP4_CONFIG_DATA> configurations;
  std::vector<EFI_IP4_ROUTE_TABLE> routes;
  UINT32 receivesPosted = 0;
};

class FakeTcp4Child {
 public:
  static constexpr EFI_GUID kProtocolGuid = EFI_TCP4_PROTOCOL::kGuid;
  explicit FakeTcp4Child(FakeHttpServer& server);
  ~FakeTcp4Child();
  EFI_TCP4_PROTOCOL* Protocol() { return &bound_.protocol; }

 private:
  static EFI_STATUS EFIAPI Configure(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CONFIG_DATA* config);
  static EFI_STATUS EFIAPI Routes(EFI_TCP4_PROTOCOL* self, BOOLEAN deleteRoute, EFI_IPv4_ADDRESS* subnet,
                                  EFI_IPv4_ADDRESS* mask, EFI_IPv4_ADDRESS* gateway);
  static EFI_STATUS EFIAPI Connect(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CONNECTION_TOKEN* token);
  static EFI_STATUS EFIAPI Transmit(EFI_TCP4_PROTOCOL* self, EFI_TCP4_IO_TOKEN* token);
  static EFI_STATUS EFIAPI Receive(EFI_TCP4_PROTOCOL* self, EFI_TCP4_IO_TOKEN* token);
  static EFI_STATUS EFIAPI Close(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CLOSE_TOKEN* token);
  static EFI_STATUS EFIAPI Cancel(EFI_TCP4_PROTOCOL* self, EFI_TCP4_COMPLETION_TOKEN* token);
  static EFI_STATUS EFIAPI Poll(EFI_TCP4_PROTOCOL* self);
  void Deliver();

  BoundProtocol<EFI_TCP4_PROTOCOL, FakeTcp4Child> bound_;
  FakeHttpServer& server_;
  bool configured_ = false;
  bool connected_ = false;
  bool closedByServer_ = false;
  std::deque<std::string> segments_;
  EFI_TCP4_IO_TOKEN* receive_ = nullptr;
  EFI_TCP4_CLOSE_TOKEN* close_ = nullptr;
};
