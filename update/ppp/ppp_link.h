#pragma once
// PPP inside a PPPoE session, as the authenticated side only: LCP (RFC 1661), PAP (RFC 1334),
// CHAP with MD5 (RFC 1994) and IPCP with the DNS options (RFC 1332, RFC 1877). Packets come in
// through Receive and go out through LinkIo; the session drives the phases and waits on the
// states, which only the handlers here change.

#include <span>

#include "platform/uefi/network.h"
#include "platform/uefi/types.h"

namespace ppp {

enum Protocol : UINT16 {
  kProtocolIpv4 = 0x0021,
  kProtocolIpcp = 0x8021,
  kProtocolLcp = 0xC021,
  kProtocolPap = 0xC023,
  kProtocolChap = 0xC223,
};

// RFC 1661 numbering.
enum State : UINT8 {
  kInitial,
  kStarting,
  kClosed,
  kStopped,
  kClosing,
  kStopping,
  kReqSent,
  kAckRcvd,
  kAckSent,
  kOpened,
};

enum class Auth { None, Pap, Chap };
enum class AuthResult { Pending, Accepted, Rejected };

inline constexpr size_t kMaxCredentialLength = 40;
inline constexpr UINT16 kMru = 1492;

// The account typed on the PPPoE panel. Wiped when it goes.
struct Credentials {
  CHAR8 name[kMaxCredentialLength + 1];
  UINT8 nameLength;
  CHAR8 password[kMaxCredentialLength + 1];
  UINT8 passwordLength;

  Credentials();
  ~Credentials();
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;
  // False when either text is longer than kMaxCredentialLength.
  bool Set(const CHAR8* userName, const CHAR8* userPassword);
  void Wipe();
};

class LinkIo {
 public:
  // One PPP packet (code, identifier, length, data) under its protocol number.
  virtual EFI_STATUS SendPacket(UINT16 protocol, std::span<const UINT8> packet) = 0;
  // A value that changes from run to run, for magic numbers.
  virtual UINT32 NewMagic() = 0;

 protected:
  ~LinkIo() = default;
};

class Link {
 public:
  Link(LinkIo& io, const Credentials& credentials);

  // One PPP frame: the 2-byte protocol number and the packet. Malformed packets are dropped.
  void Receive(std::span<const UINT8> frame);

  // The accepted PADS opens LCP in Req-Sent, before the first Configure-Request.
  void BeginLcp() { lcp_ = kReqSent; }
  // The requests that the session sends when a phase starts.
  EFI_STATUS SendLcpConfigureRequest();
  EFI_STATUS SendPapAuthenticate();
  EFI_STATUS SendIpcpConfigureRequest();
  // What the IPCP requests ask for, before the peer's Naks assign anything.
  void Request(const EFI_IPv4_ADDRESS& address, const EFI_IPv4_ADDRESS& primaryDns,
               const EFI_IPv4_ADDRESS& secondaryDns) {
    address_ = address;
    primaryDns_ = primaryDns;
    secondaryDns_ = secondaryDns;
  }
  // Moves IPCP from its initial state to Req-Sent once authentication is done (or not asked for).
  void BeginIpcp();
  // A Terminate-Request of LCP ends the link; one of IPCP ends only the network layer.
  EFI_STATUS SendTerminateRequest(Protocol protocol);

  State LcpState() const { return lcp_; }
  State IpcpState() const { return ipcp_; }
  Auth ChosenAuth() const { return auth_; }
  AuthResult AuthOutcome() const { return authResult_; }
  const EFI_IPv4_ADDRESS& Address() const { return address_; }
  const EFI_IPv4_ADDRESS& PrimaryDns() const { return primaryDns_; }
  bool RequestsPrimaryDns() const { return requestPrimaryDns_; }
  bool RequestsSecondaryDns() const { return requestSecondaryDns_; }
  UINT32 IgnoredPackets() const { return ignored_; }
  // The session fails when a negotiation fell back to Starting, Closed or Stopped.
  static bool HasFailed(State state) { return state == kStarting || state == kClosed || state == kStopped; }

 private:
  struct Packet {
    UINT8 code;
    UINT8 identifier;
    std::span<const UINT8> data;
    std::span<const UINT8> whole;
  };

  void LcpOpened();
  void Lcp(const Packet& packet);
  void Ipcp(const Packet& packet);
  void Pap(const Packet& packet);
  void Chap(const Packet& packet);

  bool LcpRequestCheck(const Packet& packet);
  void LcpNakCheck(const Packet& packet);
  void LcpRejectCheck(const Packet& packet);
  bool IpcpRequestCheck(const Packet& packet);
  void IpcpNakCheck(const Packet& packet);
  bool IpcpRejectCheck(const Packet& packet);

  EFI_STATUS Send(UINT16 protocol, UINT8 code, UINT8 identifier, std::span<const UINT8> data);
  EFI_STATUS SendAnswer(UINT16 protocol, UINT8 code, const Packet& packet, std::span<const UINT8> data);
  EFI_STATUS SendCodeReject(UINT16 protocol, const Packet& packet);
  EFI_STATUS SendEchoReply(const Packet& packet);
  EFI_STATUS SendProtocolReject(std::span<const UINT8> frame);
  UINT8 NextIdentifier() { return ++identifier_; }

  LinkIo& io_;
  const Credentials& credentials_;
  State lcp_ = kInitial;
  State ipcp_ = kInitial;
  Auth auth_ = Auth::None;
  AuthResult authResult_ = AuthResult::Pending;
  UINT8 identifier_ = 0;
  UINT32 magic_;
  bool sendMru_ = true;
  bool sendMagic_ = true;
  UINT16 peerMru_ = kMru;
  UINT32 ignored_ = 0;
  UINT32 echoFailures_ = 0;
  EFI_IPv4_ADDRESS address_{};
  EFI_IPv4_ADDRESS peerAddress_{};
  EFI_IPv4_ADDRESS primaryDns_{};
  EFI_IPv4_ADDRESS secondaryDns_{};
  bool requestPrimaryDns_ = true;
  bool requestSecondaryDns_ = true;
};

}  // namespace ppp
