// The board's PPPoE link layer: IPv4 into and out of the session, the answers to address
// requests, and the TCP MSS that fits one session frame.

#include "board/drivers/pppoe_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pppoe_link;
using Bytes = std::vector<UINT8>;

// The session id is held as two bytes in wire order, so 0x12, 0x34 shows up unchanged in frame
// bytes 16 and 17.
const Session kSession = {{0x52, 0x54, 0x00, 0x12, 0x34, 0x56}, {0x52, 0x54, 0x00, 0xAA, 0xBB, 0xCC}, {0x12, 0x34}};

// Only the version, header length and total length are filled in; the IPv4 checksum stays zero.
// The payload runs in steps of 7, so a copy shifted by a byte would not compare equal. The length
// must be at least 4, as the first bytes are written without a check.
Bytes Ipv4Packet(size_t length) {
  Bytes packet(length, 0);
  packet[0] = 0x45;
  packet[2] = static_cast<UINT8>(length >> 8);
  packet[3] = static_cast<UINT8>(length);
  for (size_t i = 20; i < length; ++i) packet[i] = static_cast<UINT8>(i * 7);
  return packet;
}

Bytes Header(const UINT8* destination, const UINT8* source, UINT16 type) {
  Bytes frame(destination, destination + 6);
  frame.insert(frame.end(), source, source + 6);
  frame.push_back(static_cast<UINT8>(type >> 8));
  frame.push_back(static_cast<UINT8>(type));
  return frame;
}

TEST(PppoeFramesTest, AnIpv4PacketGoesIntoTheSessionAndComesBackOutUnchanged) {
  const Bytes packet = Ipv4Packet(60);
  Bytes frame(kMaxSessionFrame);
  const size_t length = WrapIpv4(kSession, packet, frame);
  // 14 bytes of Ethernet header, 6 of PPPoE header plus 2 of protocol number, then the packet: 82
  // in all. LENGTH counts the last two parts, 2 + 60 = 62.
  ASSERT_EQ(length, 14u + 8u + 60u);
  frame.resize(length);
  const Bytes expected = Header(kSession.server, kSession.client, 0x8864);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 14), expected);
  // Version and type, code 0, the session, LENGTH over the protocol number and the packet.
  EXPECT_EQ(Bytes(frame.begin() + 14, frame.begin() + 22), (Bytes{0x11, 0, 0x12, 0x34, 0, 62, 0x00, 0x21}));

  // The server's answer: the same framing in the other direction, with Ethernet padding.
  Bytes answer = Header(kSession.client, kSession.server, 0x8864);
  answer.insert(answer.end(), frame.begin() + 14, frame.end());
  answer.insert(answer.end(), 6, 0xEE);
  // The frame is rewritten in place, and the result is sized by LENGTH rather than by what
  // arrived: 88 bytes go in, 74 are valid afterwards, and the six 0xEE padding bytes are left out.
  const size_t unwrapped = UnwrapIpv4(kSession, answer);
  ASSERT_EQ(unwrapped, 14u + 60u);
  EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 14), Header(kSession.client, kSession.server, 0x0800));
  EXPECT_EQ(Bytes(answer.begin() + 14, answer.begin() + 74), packet);
}

TEST(PppoeFramesTest, APacketLargerThanTheSessionCarriesIsRefused) {
  // The 64 spare bytes make sure that the packet one byte over the MTU is refused for its own
  // size, not for lack of room.
  Bytes frame(kMaxSessionFrame + 64);
  EXPECT_EQ(WrapIpv4(kSession, Ipv4Packet(kSessionMtu), frame), kMaxSessionFrame);
  EXPECT_EQ(WrapIpv4(kSession, Ipv4Packet(kSessionMtu + 1), frame), 0u);
  // Even a bare 20-byte header needs 14 + 8 + 20 = 42 bytes, two more than this buffer has.
  Bytes small(40);
  EXPECT_EQ(WrapIpv4(kSession, Ipv4Packet(20), small), 0u);
}

// Every frame but IPv4 of this session, from its server, to us, stays as it was.
TEST(PppoeFramesTest, FramesOfAnythingElsePassUntouched) {
  Bytes good(kMaxSessionFrame);
  good.resize(WrapIpv4(kSession, Ipv4Packet(40), good));
  // Turned around: from the server to the client.
  for (size_t i = 0; i < 6; ++i) std::swap(good[i], good[6 + i]);
  // Unwrapping changes the frame, so it is tried on a copy. It has to succeed here: only then does
  // each refusal below come from the one byte that was altered.
  Bytes copy = good;
  ASSERT_NE(UnwrapIpv4(kSession, copy), 0u);
  struct Case {
    const char* what;
    size_t offset;
    UINT8 value;
  };
  // The good frame has LENGTH 42. Setting its high byte to 5 makes it 0x052A = 1322, far past the
  // 62-byte frame; setting its low byte to 10 leaves 8 bytes after the protocol number, too few
  // for an IPv4 header.
  const Case cases[] = {
      {"another destination", 5, 0x99},
      {"another source", 11, 0x99},
      {"discovery", 13, 0x63},
      {"another version", 14, 0x12},
      {"a discovery code", 15, 0x07},
      {"another session", 17, 0x35},
      {"LENGTH beyond the frame", 18, 0x05},
      {"LCP", 20, 0xC0},
      {"a short LENGTH", 19, 10},
  };
  for (const Case& c : cases) {
    Bytes frame = good;
    frame[c.offset] = c.value;
    const Bytes before = frame;
    EXPECT_EQ(UnwrapIpv4(kSession, frame), 0u) << c.what;
    EXPECT_EQ(frame, before) << c.what;
  }
  // 21 bytes end one short of the 22 that the headers take, so the protocol number is incomplete.
  Bytes cut(good.begin(), good.begin() + 21);
  EXPECT_EQ(UnwrapIpv4(kSession, cut), 0u);
}

// Builds the 28-byte ARP body alone, without an Ethernet header: Ethernet and IPv4 types, address
// sizes 6 and 4, and a zero target MAC, which is what a request asks for. Operation 1 is a
// request, 2 a reply.
Bytes ArpRequest(const UINT8* senderMac, Bytes senderIp, Bytes targetIp, UINT8 operation = 1) {
  Bytes arp = {0, 1, 8, 0, 6, 4, 0, operation};
  arp.insert(arp.end(), senderMac, senderMac + 6);
  arp.insert(arp.end(), senderIp.begin(), senderIp.end());
  arp.insert(arp.end(), 6, 0);
  arp.insert(arp.end(), targetIp.begin(), targetIp.end());
  return arp;
}

TEST(PppoeFramesTest, EveryAskedAddressIsTheServers) {
  Bytes reply(kArpFrame);
  ASSERT_EQ(AnswerArp(kSession, ArpRequest(kSession.client, {10, 64, 0, 2}, {10, 0, 2, 1}), reply), kArpFrame);
  Bytes expected = Header(kSession.client, kSession.server, 0x0806);
  const Bytes answer = {0, 1, 8, 0, 6, 4, 0, 2};
  expected.insert(expected.end(), answer.begin(), answer.end());
  expected.insert(expected.end(), kSession.server, kSession.server + 6);
  expected.insert(expected.end(), {10, 0, 2, 1});
  expected.insert(expected.end(), kSession.client, kSession.client + 6);
  expected.insert(expected.end(), {10, 64, 0, 2});
  EXPECT_EQ(reply, expected);
}

TEST(PppoeFramesTest, ProbesAnnouncementsRepliesAndOthersRequestsStayUnanswered) {
  const UINT8 other[6] = {2, 0, 0, 0, 0, 1};
  struct Case {
    const char* what;
    Bytes request;
  };
  // A probe has a zero sender address and an announcement asks for the sender's own. Answering
  // either would tell the client that its address is already in use. The short one is a byte below
  // the 28 of a full body.
  const Case cases[] = {
      {"a probe", ArpRequest(kSession.client, {0, 0, 0, 0}, {10, 64, 0, 2})},
      {"an announcement", ArpRequest(kSession.client, {10, 64, 0, 2}, {10, 64, 0, 2})},
      {"a reply", ArpRequest(kSession.client, {10, 64, 0, 2}, {10, 0, 2, 1}, 2)},
      {"another card's", ArpRequest(other, {10, 64, 0, 2}, {10, 0, 2, 1})},
      {"a short one", Bytes(27, 0)},
  };
  for (const Case& c : cases) {
    Bytes reply(kArpFrame);
    EXPECT_EQ(AnswerArp(kSession, c.request, reply), 0u) << c.what;
  }
}

// A SYN of 20 bytes of IPv4 header and 24 of TCP header with one MSS option, checksummed.
Bytes Syn(UINT16 mss, UINT8 flags = 0x02, size_t nops = 0) {
  Bytes packet(20, 0);
  packet[0] = 0x45;
  packet[9] = 6;
  Bytes tcp(20, 0);
  tcp[13] = flags;
  for (size_t i = 0; i < nops; ++i) tcp.push_back(1);
  tcp.insert(tcp.end(), {2, 4, static_cast<UINT8>(mss >> 8), static_cast<UINT8>(mss)});
  while (tcp.size() % 4 != 0) tcp.push_back(0);
  // The header length is stored in 4-byte words in the upper half of the byte. Without NOPs 24
  // bytes give 0x60; one NOP makes 25, padded to 28, which gives 0x70.
  tcp[12] = static_cast<UINT8>((tcp.size() / 4) << 4);
  packet.insert(packet.end(), tcp.begin(), tcp.end());
  packet[3] = static_cast<UINT8>(packet.size());
  return packet;
}

// The ones' complement sum of the TCP header (no pseudo-header: it stays the same).
UINT16 Sum(const Bytes& packet) {
  UINT32 sum = 0;
  for (size_t i = 20; i + 1 < packet.size(); i += 2) sum += static_cast<UINT32>(packet[i] << 8 | packet[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<UINT16>(sum);
}

Bytes Checksummed(Bytes packet) {
  // The checksum field, bytes 16 and 17 of the TCP header, must still be zero when the sum is
  // taken. With the complement stored there, the whole header sums to 0xFFFF.
  const UINT16 checksum = static_cast<UINT16>(~Sum(packet));
  packet[36] = static_cast<UINT8>(checksum >> 8);
  packet[37] = static_cast<UINT8>(checksum);
  return packet;
}

TEST(PppoeFramesTest, ASynAsksForNoMoreThanOneSessionFrameAndKeepsItsChecksum) {
  // Without a NOP the MSS value sits at offset 42 and fills one checksum word. One NOP moves it to
  // 43, where it straddles two words, so the checksum has to be adjusted differently.
  for (size_t nops : {0u, 1u}) {
    Bytes packet = Checksummed(Syn(1460, 0x02, nops));
    ASSERT_EQ(Sum(packet), 0xFFFF);
    ClampMss(packet);
    const size_t at = 40 + nops + 2;
    // 1452 plus 20 bytes each of IPv4 and TCP header is 1492, and the 8 bytes of session framing
    // bring that to Ethernet's 1500.
    EXPECT_EQ(packet[at] << 8 | packet[at + 1], 1452) << nops;
    EXPECT_EQ(Sum(packet), 0xFFFF) << "checksum after clamping, " << nops << " NOPs first";
  }
  // Already small enough, or no SYN: left alone.
  for (const Bytes& untouched : {Checksummed(Syn(1400)), Checksummed(Syn(1460, 0x10))}) {
    // 1400 is already below 1452 and must not be raised; flags 0x10 is an ACK without SYN.
    Bytes packet = untouched;
    ClampMss(packet);
    EXPECT_EQ(packet, untouched);
  }
  // A header length past the packet is not followed.
  Bytes broken = Checksummed(Syn(1460));
  // Byte 32 is the TCP header length: 0xF0 claims 15 * 4 = 60 bytes where only 24 are present.
  broken[32] = 0xF0;
  const Bytes before = broken;
  ClampMss(broken);
  EXPECT_EQ(broken, before);
}

}  // namespace
