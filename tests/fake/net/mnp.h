#pragma once
// The managed network of a fake interface, wired to a scripted PPPoE access concentrator that
// also plays the PPP peer: LCP, PAP or CHAP, and IPCP. Frames of the client are recorded;
// the peer's answers wait in the receive queue for a posted receive and a poll.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uefi/ip4.h"
#include "platform/uefi/managed_network.h"
#include "tests/fake/bound_protocol.h"

struct FakePppoePeer {
  using Bytes = std::vector<UINT8>;
  enum class Auth { None, Pap, Chap };
  bool present = true;
  Auth auth = Auth::Pap;
  std::string name = "user@isp";
  std::string password = "s3cret";
  bool rejectDns = false;
  // Given the offer the peer would make to a PADI, the frames it sends instead (unset: that offer).
  std::function<std::vector<Bytes>(const Bytes& pado)> offers;
  UINT8 clientMac[6] = {0x52, 0x54, 0x00, 0x11, 0x22, 0x33};
  UINT8 serverMac[6] = {0x52, 0x54, 0x00, 0xAA, 0xBB, 0xCC};
  UINT8 sessionId[2] = {0x12, 0x34};
  UINT8 assigned[4] = {10, 64, 0, 2};
  UINT8 dns[4] = {10, 64, 0, 1};

  // What happened on the wire.
  std::vector<Bytes> sent;  // every frame of the client
  bool sawPadt = false;
  bool authenticated = false;
  bool ipcpAcked = false;

  // Answers one frame of the client with frames of its own.
  std::vector<Bytes> Answer(const Bytes& frame);

 private:
  Bytes Frame(UINT16 etherType, UINT8 code, bool withSession, const Bytes& payload) const;
  Bytes Ppp(UINT16 protocol, UINT8 code, UINT8 id, const Bytes& data) const;
  std::vector<Bytes> OnSession(const Bytes& ppp);
  bool lcpRequested_ = false;
  UINT8 challenge_[16] = {};
  UINT8 challengeId_ = 0x33;
};

class FakeMnpChild {
 public:
  static constexpr EFI_GUID kProtocolGuid = EFI_MANAGED_NETWORK_PROTOCOL::kGuid;
  explicit FakeMnpChild(FakePppoePeer& peer);
  ~FakeMnpChild();
  EFI_MANAGED_NETWORK_PROTOCOL* Protocol() { return &bound_.protocol; }

 private:
  static EFI_STATUS EFIAPI GetModeData(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_CONFIG_DATA* config,
                                       EFI_SIMPLE_NETWORK_MODE* mode);
  static EFI_STATUS EFIAPI Configure(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_CONFIG_DATA* config);
  static EFI_STATUS EFIAPI Transmit(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN* token);
  static EFI_STATUS EFIAPI Receive(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN* token);
  static EFI_STATUS EFIAPI Cancel(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN* token);
  static EFI_STATUS EFIAPI Poll(EFI_MANAGED_NETWORK_PROTOCOL* self);
  static void EFIAPI Recycled(EFI_EVENT event, void* context);
  void Deliver();

  struct Received {
    std::vector<UINT8> frame;
    EFI_MANAGED_NETWORK_RECEIVE_DATA data{};
    EFI_EVENT recycle = nullptr;
  };

  BoundProtocol<EFI_MANAGED_NETWORK_PROTOCOL, FakeMnpChild> bound_;
  FakePppoePeer& peer_;
  bool configured_ = false;
  UINT16 filter_ = 0;
  std::deque<std::vector<UINT8>> inbound_;
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN* receive_ = nullptr;
  std::vector<std::unique_ptr<Received>> delivered_;
};

// Opened by the PPPoE client to keep the IP layer attached; nothing is ever sent through it.
class FakeIp4Child {
 public:
  static constexpr EFI_GUID kProtocolGuid = EFI_IP4_PROTOCOL::kGuid;
  FakeIp4Child();
  EFI_IP4_PROTOCOL* Protocol() { return &protocol_; }

 private:
  EFI_IP4_PROTOCOL protocol_{};
};
