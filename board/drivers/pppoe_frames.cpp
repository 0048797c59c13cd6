#include "board/drivers/pppoe_frames.h"

#include <string.h>

namespace pppoe_link {
namespace {

constexpr UINT16 kPppIpv4 = 0x0021;
constexpr size_t kIpv4MinHeader = 20;
constexpr size_t kTcpMinHeader = 20;
constexpr UINT8 kProtocolTcp = 6;
constexpr UINT8 kTcpSyn = 0x02;
constexpr UINT8 kOptionEnd = 0;
constexpr UINT8 kOptionNop = 1;
constexpr UINT8 kOptionMss = 2;
constexpr UINT16 kSessionMss = kSessionMtu - kIpv4MinHeader - kTcpMinHeader;

UINT16 Read16(const UINT8* bytes) { return static_cast<UINT16>(bytes[0] << 8 | bytes[1]); }
void Write16(UINT8* bytes, UINT16 value) {
  bytes[0] = static_cast<UINT8>(value >> 8);
  bytes[1] = static_cast<UINT8>(value);
}

void WriteEthernet(UINT8* frame, const UINT8* destination, const UINT8* source, UINT16 etherType) {
  memcpy(frame, destination, 6);
  memcpy(frame + 6, source, 6);
  Write16(frame + 12, etherType);
}

// RFC 1624: the checksum after one 16-bit word changed, without summing the segment again.
UINT16 MendChecksum(UINT16 checksum, UINT16 before, UINT16 after) {
  UINT32 sum = static_cast<UINT16>(~checksum) + static_cast<UINT32>(static_cast<UINT16>(~before)) + after;
  sum = (sum & 0xFFFF) + (sum >> 16);
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<UINT16>(~sum);
}

}  // namespace

Session SessionOf(const PEXU_PPPOE_DATA& data) {
  Session session{};
  memcpy(session.client, data.ClientMac, 6);
  memcpy(session.server, data.ServerMac, 6);
  memcpy(session.sessionId, &data.SessionId, 2);
  return session;
}

size_t WrapIpv4(const Session& session, std::span<const UINT8> packet, std::span<UINT8> out) {
  if (packet.size() > kSessionMtu || out.size() < kEthernetHeader + kSessionOverhead ||
      out.size() - kEthernetHeader - kSessionOverhead < packet.size()) {
    return 0;
  }
  UINT8* frame = out.data();
  WriteEthernet(frame, session.server, session.client, kEtherTypeSession);
  frame[14] = 0x11;
  frame[15] = 0;  // session data
  memcpy(frame + 16, session.sessionId, 2);
  Write16(frame + 18, static_cast<UINT16>(packet.size() + 2));
  Write16(frame + 20, kPppIpv4);
  memcpy(frame + 22, packet.data(), packet.size());
  return kEthernetHeader + kSessionOverhead + packet.size();
}

size_t UnwrapIpv4(const Session& session, std::span<UINT8> frame) {
  if (frame.size() < kEthernetHeader + kSessionOverhead) return 0;
  UINT8* bytes = frame.data();
  if (Read16(bytes + 12) != kEtherTypeSession || bytes[14] != 0x11 || bytes[15] != 0) return 0;
  if (memcmp(bytes, session.client, 6) != 0 || memcmp(bytes + 6, session.server, 6) != 0) return 0;
  if (memcmp(bytes + 16, session.sessionId, 2) != 0) return 0;
  // LENGTH counts the protocol number and the packet; what follows it is padding.
  const size_t length = Read16(bytes + 18);
  if (length < 2 + kIpv4MinHeader || length > frame.size() - 20) return 0;
  if (Read16(bytes + 20) != kPppIpv4) return 0;
  const size_t packet = length - 2;
  memmove(bytes + kEthernetHeader, bytes + 22, packet);
  WriteEthernet(bytes, session.client, session.server, kEtherTypeIpv4);
  return kEthernetHeader + packet;
}

size_t AnswerArp(const Session& session, std::span<const UINT8> request, std::span<UINT8> reply) {
  if (request.size() < 28 || reply.size() < kArpFrame) return 0;
  const UINT8* arp = request.data();
  // Ethernet and IPv4, 6- and 4-byte addresses, a request.
  if (Read16(arp) != 1 || Read16(arp + 2) != kEtherTypeIpv4 || arp[4] != 6 || arp[5] != 4 || Read16(arp + 6) != 1) {
    return 0;
  }
  const UINT8* senderMac = arp + 8;
  const UINT8* senderIp = arp + 14;
  const UINT8* targetIp = arp + 24;
  static constexpr UINT8 kNoAddress[4] = {};
  if (memcmp(senderMac, session.client, 6) != 0) return 0;
  if (memcmp(senderIp, kNoAddress, 4) == 0 || memcmp(senderIp, targetIp, 4) == 0) return 0;
  UINT8* frame = reply.data();
  WriteEthernet(frame, session.client, session.server, kEtherTypeArp);
  UINT8* answer = frame + kEthernetHeader;
  memcpy(answer, arp, 6);
  Write16(answer + 6, 2);
  memcpy(answer + 8, session.server, 6);
  memcpy(answer + 14, targetIp, 4);
  memcpy(answer + 18, session.client, 6);
  memcpy(answer + 24, senderIp, 4);
  return kArpFrame;
}

void ClampMss(std::span<UINT8> packet) {
  if (packet.size() < kIpv4MinHeader) return;
  UINT8* ip = packet.data();
  const size_t ipHeader = static_cast<size_t>(ip[0] & 0x0F) * 4;
  const size_t total = Read16(ip + 2);
  // Only a whole, unfragmented TCP segment has its header where we look.
  if ((ip[0] >> 4) != 4 || ipHeader < kIpv4MinHeader || total > packet.size() || total < ipHeader + kTcpMinHeader ||
      ip[9] != kProtocolTcp || (Read16(ip + 6) & 0x3FFF) != 0) {
    return;
  }
  UINT8* tcp = ip + ipHeader;
  const size_t tcpHeader = static_cast<size_t>(tcp[12] >> 4) * 4;
  if ((tcp[13] & kTcpSyn) == 0 || tcpHeader < kTcpMinHeader || tcpHeader > total - ipHeader) return;
  size_t at = kTcpMinHeader;
  while (at < tcpHeader) {
    const UINT8 kind = tcp[at];
    if (kind == kOptionEnd) return;
    if (kind == kOptionNop) {
      ++at;
      continue;
    }
    if (tcpHeader - at < 2 || tcp[at + 1] < 2 || tcp[at + 1] > tcpHeader - at) return;
    if (kind == kOptionMss && tcp[at + 1] == 4) {
      const UINT16 mss = Read16(tcp + at + 2);
      if (mss <= kSessionMss) return;
      // The checksum sums aligned words: a value at an odd offset counts with its bytes swapped.
      const auto word = [&](UINT16 v) { return (at & 1) != 0 ? static_cast<UINT16>(v << 8 | v >> 8) : v; };
      Write16(tcp + 16, MendChecksum(Read16(tcp + 16), word(mss), word(kSessionMss)));
      Write16(tcp + at + 2, kSessionMss);
      return;
    }
    at += tcp[at + 1];
  }
}

}  // namespace pppoe_link
