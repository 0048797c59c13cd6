#include "update/ppp/ppp_link.h"

#include <string.h>

#include "platform/base/byte_reader.h"
#include "update/net/network_order.h"
#include "update/ppp/md5.h"

namespace ppp {
namespace {

enum Code : UINT8 {
  kConfigureRequest = 1,
  kConfigureAck = 2,
  kConfigureNak = 3,
  kConfigureReject = 4,
  kTerminateRequest = 5,
  kTerminateAck = 6,
  kCodeReject = 7,
  kProtocolReject = 8,
  kEchoRequest = 9,
  kEchoReply = 10,
  kDiscardRequest = 11,
};

enum LcpOption : UINT8 {
  kLcpMru = 1,
  kLcpAccm = 2,
  kLcpAuthProtocol = 3,
  kLcpMagic = 5,
  kLcpProtocolCompression = 7,
  kLcpAddressCompression = 8,
  kLcpFcsAlternatives = 9,
};

enum IpcpOption : UINT8 {
  kIpcpAddress = 3,
  kIpcpPrimaryDns = 129,
  kIpcpSecondaryDns = 131,
};

enum PapCode : UINT8 { kPapRequest = 1, kPapAck = 2, kPapNak = 3 };
enum ChapCode : UINT8 { kChapChallenge = 1, kChapResponse = 2, kChapSuccess = 3, kChapFailure = 4 };

constexpr size_t kPacketHeader = 4;
constexpr size_t kMaxPacket = kMru;

struct Option {
  UINT8 type;
  std::span<const UINT8> value;
  std::span<const UINT8> whole;
};

// Options must tile the data with lengths of at least 2; anything else drops the packet.
bool OptionsAreValid(std::span<const UINT8> data) {
  ByteReader reader(data);
  while (!reader.AtEnd()) {
    const auto header = reader.Take(2);
    if (!header || (*header)[1] < 2 || !reader.Skip((*header)[1] - 2)) return false;
  }
  return true;
}

template <typename Visit>
void ForEachOption(std::span<const UINT8> data, Visit visit) {
  while (data.size() >= 2) {
    const UINT8 length = data[1];
    visit(Option{data[0], data.subspan(2, length - 2), data.first(length)});
    data = data.subspan(length);
  }
}

// Options collected for a Nak or a Reject, never more than one packet holds.
class OptionBuffer {
 public:
  void Add(std::span<const UINT8> option) {
    if (option.size() > sizeof(bytes_) - length_) return;
    memcpy(bytes_ + length_, option.data(), option.size());
    length_ += option.size();
  }
  void Add(UINT8 type, std::span<const UINT8> value) {
    UINT8 option[2 + 4];
    if (value.size() > 4) return;
    option[0] = type;
    option[1] = static_cast<UINT8>(2 + value.size());
    memcpy(option + 2, value.data(), value.size());
    Add({option, 2 + value.size()});
  }
  bool Empty() const { return length_ == 0; }
  std::span<const UINT8> Bytes() const { return {bytes_, length_}; }

 private:
  UINT8 bytes_[kMaxPacket - kPacketHeader];
  size_t length_ = 0;
};

}  // namespace

Credentials::Credentials() { Wipe(); }
Credentials::~Credentials() { Wipe(); }

void Credentials::Wipe() {
  // volatile, so that wiping a buffer that is about to go is not optimised away.
  volatile UINT8* bytes = reinterpret_cast<volatile UINT8*>(this);
  for (size_t i = 0; i < sizeof(*this); ++i) bytes[i] = 0;
}

namespace {
size_t BoundedLength(const CHAR8* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}
}  // namespace

bool Credentials::Set(const CHAR8* userName, const CHAR8* userPassword) {
  Wipe();
  const size_t n = BoundedLength(userName, kMaxCredentialLength + 1);
  const size_t p = BoundedLength(userPassword, kMaxCredentialLength + 1);
  if (n > kMaxCredentialLength || p > kMaxCredentialLength) return false;
  memcpy(name, userName, n);
  memcpy(password, userPassword, p);
  nameLength = static_cast<UINT8>(n);
  passwordLength = static_cast<UINT8>(p);
  return true;
}

Link::Link(LinkIo& io, const Credentials& credentials) : io_(io), credentials_(credentials), magic_(io.NewMagic()) {}

void Link::Receive(std::span<const UINT8> frame) {
  if (frame.size() < 2) return;
  const UINT16 protocol = ReadNetwork16(frame.data());
  // A first protocol byte of 0x21 is IPv4 with a compressed protocol field; both are ignored.
  if (protocol == kProtocolIpv4 || frame[0] == 0x21) return;
  const std::span<const UINT8> bytes = frame.subspan(2);
  if (protocol != kProtocolLcp && protocol != kProtocolIpcp && protocol != kProtocolPap && protocol != kProtocolChap) {
    IgnoreStatus(SendProtocolReject(frame));
    return;
  }
  if (bytes.size() < kPacketHeader) return;
  const UINT16 length = ReadNetwork16(bytes.data() + 2);
  if (length < kPacketHeader || length > bytes.size() || length > kMaxPacket) return;
  const Packet packet{bytes[0], bytes[1], bytes.subspan(kPacketHeader, length - kPacketHeader), bytes.first(length)};
  switch (protocol) {
    case kProtocolLcp:
      Lcp(packet);
      break;
    case kProtocolIpcp:
      Ipcp(packet);
      break;
    case kProtocolPap:
      Pap(packet);
      break;
    default:
      Chap(packet);
      break;
  }
}

EFI_STATUS Link::Send(UINT16 protocol, UINT8 code, UINT8 identifier, std::span<const UINT8> data) {
  UINT8 packet[kMaxPacket];
  if (data.size() > sizeof(packet) - kPacketHeader) return EFI_BAD_BUFFER_SIZE;
  packet[0] = code;
  packet[1] = identifier;
  WriteNetwork16(packet + 2, static_cast<UINT16>(kPacketHeader + data.size()));
  if (!data.empty()) memcpy(packet + kPacketHeader, data.data(), data.size());
  const EFI_STATUS status = io_.SendPacket(protocol, {packet, kPacketHeader + data.size()});
  // The authentication packets hold the password; nothing of it stays on the stack.
  volatile UINT8* wipe = packet;
  for (size_t i = 0; i < kPacketHeader + data.size(); ++i) wipe[i] = 0;
  return status;
}

EFI_STATUS Link::SendAnswer(UINT16 protocol, UINT8 code, const Packet& packet, std::span<const UINT8> data) {
  return Send(protocol, code, packet.identifier, data);
}

EFI_STATUS Link::SendCodeReject(UINT16 protocol, const Packet& packet) {
  // The rejected packet goes back whole, cut to what one packet holds.
  const size_t room = kMaxPacket - kPacketHeader;
  return Send(protocol, kCodeReject, packet.identifier,
              packet.whole.first(packet.whole.size() < room ? packet.whole.size() : room));
}

EFI_STATUS Link::SendEchoReply(const Packet& packet) {
  if (packet.data.size() < 4) return EFI_INVALID_PARAMETER;
  // The peer's magic equal to ours means the line loops back to us: no answer.
  if (ReadNetwork32(packet.data.data()) == magic_) return EFI_SUCCESS;
  UINT8 data[kMaxPacket - kPacketHeader];
  memcpy(data, packet.data.data(), packet.data.size());
  WriteNetwork32(data, magic_);
  return SendAnswer(kProtocolLcp, kEchoReply, packet, {data, packet.data.size()});
}

EFI_STATUS Link::SendProtocolReject(std::span<const UINT8> frame) {
  if (lcp_ != kOpened) return EFI_NOT_READY;
  const size_t room = kMaxPacket - kPacketHeader;
  const UINT8 identifier = frame.size() > 3 ? frame[3] : 0;
  return Send(kProtocolLcp, kProtocolReject, identifier, frame.first(frame.size() < room ? frame.size() : room));
}

EFI_STATUS Link::SendLcpConfigureRequest() {
  UINT8 options[10];
  size_t length = 0;
  if (sendMru_) {
    options[length++] = kLcpMru;
    options[length++] = 4;
    WriteNetwork16(options + length, kMru);
    length += 2;
  }
  // The same magic number in every request and Echo-Reply (RFC 1661): a loop shows as our own
  // number coming back, which only a number that stays put can reveal.
  if (sendMagic_) {
    options[length++] = kLcpMagic;
    options[length++] = 6;
    WriteNetwork32(options + length, magic_);
    length += 4;
  }
  return Send(kProtocolLcp, kConfigureRequest, NextIdentifier(), {options, length});
}

EFI_STATUS Link::SendTerminateRequest(Protocol protocol) {
  return Send(protocol, kTerminateRequest, NextIdentifier(), {});
}

EFI_STATUS Link::SendPapAuthenticate() {
  UINT8 data[2 + 2 * kMaxCredentialLength];
  size_t at = 0;
  data[at++] = credentials_.nameLength;
  memcpy(data + at, credentials_.name, credentials_.nameLength);
  at += credentials_.nameLength;
  data[at++] = credentials_.passwordLength;
  memcpy(data + at, credentials_.password, credentials_.passwordLength);
  at += credentials_.passwordLength;
  const EFI_STATUS status = Send(kProtocolPap, kPapRequest, NextIdentifier(), {data, at});
  volatile UINT8* wipe = data;
  for (size_t i = 0; i < sizeof(data); ++i) wipe[i] = 0;
  return status;
}

EFI_STATUS Link::SendIpcpConfigureRequest() {
  UINT8 options[18];
  size_t length = 0;
  const auto add = [&](UINT8 type, const EFI_IPv4_ADDRESS& address) {
    options[length++] = type;
    options[length++] = 6;
    memcpy(options + length, address.Addr, 4);
    length += 4;
  };
  add(kIpcpAddress, address_);
  if (requestPrimaryDns_) add(kIpcpPrimaryDns, primaryDns_);
  if (requestSecondaryDns_) add(kIpcpSecondaryDns, secondaryDns_);
  return Send(kProtocolIpcp, kConfigureRequest, NextIdentifier(), {options, length});
}

void Link::LcpOpened() {
  lcp_ = kOpened;
  echoFailures_ = 0;
  // Without authentication the peer may start IPCP at once: be ready for its request.
  if (auth_ == Auth::None) BeginIpcp();
}

void Link::BeginIpcp() {
  if (ipcp_ < kReqSent) ipcp_ = kReqSent;
}

// The peer's Configure-Request: true when it was acknowledged, false when it was answered
// with a Nak or a Reject.
bool Link::LcpRequestCheck(const Packet& packet) {
  if (!OptionsAreValid(packet.data)) return false;
  OptionBuffer nak;
  OptionBuffer reject;
  Auth requested = auth_;
  ForEachOption(packet.data, [&](const Option& option) {
    switch (option.type) {
      case kLcpMru:
        if (option.value.size() == 2) {
          peerMru_ = ReadNetwork16(option.value.data());
        } else {
          reject.Add(option.whole);
        }
        break;
      case kLcpAuthProtocol: {
        const UINT16 protocol = option.value.size() >= 2 ? ReadNetwork16(option.value.data()) : 0;
        if (protocol == kProtocolChap && option.value.size() == 3) {
          requested = Auth::Chap;
        } else if (protocol == kProtocolPap && option.value.size() == 2) {
          requested = Auth::Pap;
        } else {
          const UINT8 pap[2] = {kProtocolPap >> 8, kProtocolPap & 0xFF};
          nak.Add(kLcpAuthProtocol, pap);
        }
        break;
      }
      case kLcpMagic:
        if (option.value.size() != 4) {
          reject.Add(option.whole);
        } else if (ReadNetwork32(option.value.data()) == magic_) {
          UINT8 fresh[4];
          WriteNetwork32(fresh, io_.NewMagic());
          nak.Add(kLcpMagic, fresh);
        }
        break;
      case kLcpAccm:
      case kLcpProtocolCompression:
      case kLcpAddressCompression:
      case kLcpFcsAlternatives:
        break;
      default:
        reject.Add(option.whole);
        break;
    }
  });
  if (!nak.Empty()) {
    IgnoreStatus(SendAnswer(kProtocolLcp, kConfigureNak, packet, nak.Bytes()));
    return false;
  }
  if (!reject.Empty()) {
    IgnoreStatus(SendAnswer(kProtocolLcp, kConfigureReject, packet, reject.Bytes()));
    return false;
  }
  auth_ = requested;
  return !EFI_ERROR(SendAnswer(kProtocolLcp, kConfigureAck, packet, packet.data));
}

// The peer's Nak of our request: a Magic-Number equal to ours means a looped line, and a new
// one is chosen; the request then goes again.
void Link::LcpNakCheck(const Packet& packet) {
  if (!OptionsAreValid(packet.data)) return;
  ForEachOption(packet.data, [&](const Option& option) {
    if (option.type == kLcpMagic && option.value.size() == 4 && ReadNetwork32(option.value.data()) == magic_) {
      magic_ = io_.NewMagic();
    }
  });
}

// The peer's Reject of our request: the rejected options are left out from now on.
void Link::LcpRejectCheck(const Packet& packet) {
  if (!OptionsAreValid(packet.data)) return;
  ForEachOption(packet.data, [&](const Option& option) {
    if (option.type == kLcpMru) sendMru_ = false;
    if (option.type == kLcpMagic) sendMagic_ = false;
  });
}

void Link::Lcp(const Packet& packet) {
  const State state = lcp_;
  if (state < kClosing) return;  // Initial to Stopped have no handler
  switch (packet.code) {
    case kConfigureRequest:
      if (state == kClosing || state == kStopping) break;
      if (state == kOpened && EFI_ERROR(SendLcpConfigureRequest())) return;
      if (LcpRequestCheck(packet)) {
        if (state == kReqSent || state == kOpened) lcp_ = kAckSent;
        if (state == kAckRcvd) LcpOpened();
      } else if (state == kAckSent || state == kOpened) {
        lcp_ = kReqSent;
      }
      return;
    case kConfigureAck:
      if (state == kClosing || state == kStopping) break;
      if (state == kReqSent) lcp_ = kAckRcvd;
      if (state == kAckSent) LcpOpened();
      if (state == kAckRcvd || state == kOpened) {
        IgnoreStatus(SendLcpConfigureRequest());
        lcp_ = kReqSent;
      }
      return;
    case kConfigureNak:
    case kConfigureReject:
      if (state == kClosing || state == kStopping) break;
      if (packet.code == kConfigureNak) {
        LcpNakCheck(packet);
      } else {
        LcpRejectCheck(packet);
      }
      // The request goes again in every state, so a Nak or Reject never leaves us waiting.
      IgnoreStatus(SendLcpConfigureRequest());
      if (state == kAckRcvd || state == kOpened) lcp_ = kReqSent;
      return;
    case kTerminateRequest: {
      if (state == kOpened) lcp_ = kStopping;
      const EFI_STATUS sent = SendAnswer(kProtocolLcp, kTerminateAck, packet, packet.data);
      if (state == kStopping && !EFI_ERROR(sent)) lcp_ = kStarting;
      if (state == kAckRcvd || (state == kAckSent && !EFI_ERROR(sent))) lcp_ = kReqSent;
      return;
    }
    case kTerminateAck:
      if (state == kClosing) lcp_ = kClosed;
      if (state == kStopping) lcp_ = kStopped;
      if (state == kAckRcvd) lcp_ = kReqSent;
      if (state == kOpened) {
        IgnoreStatus(SendLcpConfigureRequest());
        lcp_ = kReqSent;
      }
      return;
    case kCodeReject:
      if (state == kClosing) {
        lcp_ = kClosed;
      } else if (state == kOpened) {
        if (!EFI_ERROR(SendTerminateRequest(kProtocolLcp))) lcp_ = kStopping;
      } else {
        lcp_ = kStopped;
      }
      return;
    case kEchoRequest:
      if (state == kClosing || state == kStopping) break;
      IgnoreStatus(SendEchoReply(packet));
      return;
    case kEchoReply:
      if (state == kOpened) {
        echoFailures_ = 0;
        return;
      }
      IgnoreStatus(SendCodeReject(kProtocolLcp, packet));
      return;
    case kDiscardRequest:
      break;
    default:
      IgnoreStatus(SendCodeReject(kProtocolLcp, packet));
      return;
  }
  ++ignored_;
}

bool Link::IpcpRequestCheck(const Packet& packet) {
  if (!OptionsAreValid(packet.data)) return false;
  OptionBuffer reject;
  ForEachOption(packet.data, [&](const Option& option) {
    const bool isAddress = option.value.size() == 4;
    const bool isZero = isAddress && ReadNetwork32(option.value.data()) == 0;
    switch (isAddress ? option.type : 0) {
      case kIpcpAddress:
        // The address in the peer's request is the peer's own, never ours.
        if (!isZero) memcpy(peerAddress_.Addr, option.value.data(), 4);
        break;
      case kIpcpPrimaryDns:
      case kIpcpSecondaryDns:
        if (isZero) {
          reject.Add(option.whole);
        } else {
          memcpy((option.type == kIpcpPrimaryDns ? primaryDns_ : secondaryDns_).Addr, option.value.data(), 4);
        }
        break;
      default:
        reject.Add(option.whole);
        break;
    }
  });
  if (!reject.Empty()) {
    IgnoreStatus(SendAnswer(kProtocolIpcp, kConfigureReject, packet, reject.Bytes()));
    return false;
  }
  return !EFI_ERROR(SendAnswer(kProtocolIpcp, kConfigureAck, packet, packet.data));
}

// The peer's Nak of our request names the addresses it assigns.
void Link::IpcpNakCheck(const Packet& packet) {
  if (!OptionsAreValid(packet.data)) return;
  ForEachOption(packet.data, [&](const Option& option) {
    if (option.value.size() != 4) return;
    if (option.type == kIpcpAddress) memcpy(address_.Addr, option.value.data(), 4);
    if (option.type == kIpcpPrimaryDns) memcpy(primaryDns_.Addr, option.value.data(), 4);
    if (option.type == kIpcpSecondaryDns) memcpy(secondaryDns_.Addr, option.value.data(), 4);
  });
}

// True when the peer rejected the address itself, which leaves nothing to negotiate; rejected
// DNS options are no longer asked for.
bool Link::IpcpRejectCheck(const Packet& packet) {
  if (!OptionsAreValid(packet.data)) return false;
  bool addressRejected = false;
  ForEachOption(packet.data, [&](const Option& option) {
    if (option.type == kIpcpAddress) addressRejected = true;
    if (option.type == kIpcpPrimaryDns) requestPrimaryDns_ = false;
    if (option.type == kIpcpSecondaryDns) requestSecondaryDns_ = false;
  });
  return addressRejected;
}

void Link::Ipcp(const Packet& packet) {
  const State state = ipcp_;
  if (state < kStopping) return;  // Initial to Closing have no handler
  const auto fail = [this] {
    ipcp_ = kStopped;
    lcp_ = kStopped;
  };
  switch (packet.code) {
    case kConfigureRequest:
      if (state == kStopping) break;
      if (state == kOpened && EFI_ERROR(SendIpcpConfigureRequest())) return;
      if (IpcpRequestCheck(packet)) {
        if (state == kReqSent || state == kOpened) ipcp_ = kAckSent;
        if (state == kAckRcvd) ipcp_ = kOpened;
      } else if (state == kAckSent || state == kOpened) {
        ipcp_ = kReqSent;
      }
      return;
    case kConfigureAck:
      if (state == kStopping) break;
      if (state == kReqSent) ipcp_ = kAckRcvd;
      if (state == kAckSent) ipcp_ = kOpened;
      if (state == kAckRcvd || state == kOpened) {
        IgnoreStatus(SendIpcpConfigureRequest());
        ipcp_ = kReqSent;
      }
      return;
    case kConfigureNak:
      if (state == kStopping) break;
      IpcpNakCheck(packet);
      IgnoreStatus(SendIpcpConfigureRequest());
      if (state == kAckRcvd || state == kOpened) ipcp_ = kReqSent;
      return;
    case kConfigureReject:
      if (IpcpRejectCheck(packet)) {
        if (state == kOpened) {
          // Only IPCP closes: its Terminate-Ack then fails both layers, and the session ends.
          if (!EFI_ERROR(SendTerminateRequest(kProtocolIpcp))) ipcp_ = kStopping;
        } else if (state != kStopping) {
          fail();
        }
        return;
      }
      if (state == kStopping) {
        fail();
        return;
      }
      // Asked again without what was rejected, so a refused DNS option never stalls IPCP.
      IgnoreStatus(SendIpcpConfigureRequest());
      if (state == kAckRcvd || state == kOpened) ipcp_ = kReqSent;
      return;
    case kTerminateRequest:
      // The peer is closing IPCP whether or not its Terminate-Ack gets out.
      if (state == kOpened) ipcp_ = kStopping;
      IgnoreStatus(SendAnswer(kProtocolIpcp, kTerminateAck, packet, packet.data));
      if (state == kStopping) {
        ipcp_ = kStarting;
        lcp_ = kStarting;
      }
      if (state == kAckRcvd || state == kAckSent) ipcp_ = kReqSent;
      return;
    case kTerminateAck:
      if (state == kStopping) fail();
      if (state == kAckRcvd) ipcp_ = kReqSent;
      if (state == kOpened) {
        IgnoreStatus(SendIpcpConfigureRequest());
        ipcp_ = kReqSent;
      }
      return;
    case kEchoReply:
      if (state == kStopping) break;
      IgnoreStatus(SendCodeReject(kProtocolIpcp, packet));
      return;
    default:
      IgnoreStatus(SendCodeReject(kProtocolIpcp, packet));
      return;
  }
  ++ignored_;
}

void Link::Pap(const Packet& packet) {
  // We never ask the peer to authenticate, so its own requests are ignored.
  if (auth_ != Auth::Pap || lcp_ != kOpened) return;
  if (packet.code == kPapAck) {
    authResult_ = AuthResult::Accepted;
    BeginIpcp();
  } else if (packet.code == kPapNak) {
    authResult_ = AuthResult::Rejected;
  }
}

void Link::Chap(const Packet& packet) {
  if (lcp_ != kOpened) return;
  switch (packet.code) {
    case kChapChallenge: {
      if (packet.data.empty()) return;
      const UINT8 valueSize = packet.data[0];
      if (valueSize == 0 || valueSize > packet.data.size() - 1) return;
      Md5 md5;
      md5.Update({&packet.identifier, 1});
      md5.Update({reinterpret_cast<const UINT8*>(credentials_.password), credentials_.passwordLength});
      md5.Update(packet.data.subspan(1, valueSize));
      UINT8 response[1 + kMd5DigestSize + kMaxCredentialLength];
      response[0] = kMd5DigestSize;
      UINT8 digest[kMd5DigestSize];
      md5.Final(digest);
      memcpy(response + 1, digest, kMd5DigestSize);
      memcpy(response + 1 + kMd5DigestSize, credentials_.name, credentials_.nameLength);
      IgnoreStatus(
          SendAnswer(kProtocolChap, kChapResponse, packet, {response, 1 + kMd5DigestSize + credentials_.nameLength}));
      volatile UINT8* wipe = digest;
      for (size_t i = 0; i < sizeof(digest); ++i) wipe[i] = 0;
      return;
    }
    case kChapSuccess:
      authResult_ = AuthResult::Accepted;
      BeginIpcp();
      return;
    case kChapFailure:
      authResult_ = AuthResult::Rejected;
      return;
    default:
      return;
  }
}

}  // namespace ppp
