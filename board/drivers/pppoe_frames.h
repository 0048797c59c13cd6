#pragma once
// The frames of the board's PPPoE link layer: IPv4 packets wrapped into and out of the
// session's frames (RFC 2516, PPP protocol 0x0021), the answer to the IP layer's address
// requests while the session stands in for the LAN, and the TCP MSS that fits the session.

#include <span>

#include "platform/protocols/pppoe_data.h"
#include "platform/uefi/types.h"

namespace pppoe_link {

inline constexpr size_t kEthernetHeader = 14;
// The PPPoE header and the PPP protocol number in front of each packet.
inline constexpr size_t kSessionOverhead = 8;
inline constexpr size_t kSessionMtu = 1492;
inline constexpr size_t kMaxSessionFrame = kEthernetHeader + kSessionOverhead + kSessionMtu;
inline constexpr size_t kArpFrame = kEthernetHeader + 28;
inline constexpr UINT16 kEtherTypeIpv4 = 0x0800;
inline constexpr UINT16 kEtherTypeArp = 0x0806;
inline constexpr UINT16 kEtherTypeSession = 0x8864;

struct Session {
  UINT8 client[6];
  UINT8 server[6];
  UINT8 sessionId[2];  // as on the wire
};
Session SessionOf(const PEXU_PPPOE_DATA& data);

// One IPv4 packet as a session frame in `out`: its length, or 0 when the packet is larger
// than the session carries or than `out`.
size_t WrapIpv4(const Session& session, std::span<const UINT8> packet, std::span<UINT8> out);
// A received frame that carries IPv4 in this session, from its server to us, rewritten in
// place as an Ethernet frame of that packet (padding dropped): its new length; 0 for any
// other frame, which stays as it was.
size_t UnwrapIpv4(const Session& session, std::span<UINT8> frame);
// The answer to an ARP request from the client (the 28 bytes after the Ethernet header):
// whatever address is asked for lives behind the server. 0 for anything but a request, and
// for a probe or announcement of an address, which must stay unanswered.
size_t AnswerArp(const Session& session, std::span<const UINT8> request, std::span<UINT8> reply);
// Lowers the MSS option of a TCP SYN in this IPv4 packet to what one session frame holds,
// mending the checksum; any other packet is left alone.
void ClampMss(std::span<UINT8> packet);

}  // namespace pppoe_link
