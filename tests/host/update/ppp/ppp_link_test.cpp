#include "update/ppp/ppp_link.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "update/ppp/md5.h"

namespace {

using Bytes = std::vector<UINT8>;

struct Sent {
  UINT16 protocol;
  Bytes packet;
  UINT8 Code() const { return packet[0]; }
  Bytes Data() const { return Bytes(packet.begin() + 4, packet.end()); }
};

// The peer side of the link: it records what the client sends and hands it packets.
class ScriptedPeer : public ppp::LinkIo {
 public:
  EFI_STATUS SendPacket(UINT16 protocol, std::span<const UINT8> packet) override {
    if (EFI_ERROR(sendStatus)) return sendStatus;
    sent.push_back({protocol, Bytes(packet.begin(), packet.end())});
    return EFI_SUCCESS;
  }
  UINT32 NewMagic() override { return nextMagic++; }

  // A packet of the peer with a correct length field.
  static Bytes Frame(UINT16 protocol, UINT8 code, UINT8 id, const Bytes& data) {
    Bytes f = {static_cast<UINT8>(protocol >> 8),          static_cast<UINT8>(protocol),       code, id,
               static_cast<UINT8>((data.size() + 4) >> 8), static_cast<UINT8>(data.size() + 4)};
    f.insert(f.end(), data.begin(), data.end());
    return f;
  }

  Sent TakeLast() {
    EXPECT_FALSE(sent.empty());
    Sent last = sent.back();
    sent.clear();
    return last;
  }

  std::vector<Sent> sent;
  UINT32 nextMagic = 0x11223344;
  EFI_STATUS sendStatus = EFI_SUCCESS;  // what every send answers; a failure sends nothing
};

const Bytes kPapOption = {3, 4, 0xC0, 0x23};
const Bytes kChapOption = {3, 5, 0xC2, 0x23, 0x05};
const Bytes kPeerMagic = {5, 6, 0xAB, 0xCD, 0xEF, 0x01};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class PppLinkTest : public ::testing::Test {
 protected:
  PppLinkTest() { EXPECT_TRUE(credentials_.Set("user@isp", "s3cret")); }

  // LCP up, with the peer asking for `authOption` (empty: no authentication).
  void OpenLcp(const Bytes& authOption) {
    link_.BeginLcp();
    ASSERT_EQ(link_.SendLcpConfigureRequest(), EFI_SUCCESS);
    const Sent request = peer_.TakeLast();
    EXPECT_EQ(request.protocol, ppp::kProtocolLcp);
    EXPECT_EQ(request.Data(), (Bytes{1, 4, 0x05, 0xD4, 5, 6, 0x11, 0x22, 0x33, 0x44}));
    link_.Receive(ScriptedPeer::Frame(ppp::kProtocolLcp, 2, request.packet[1], request.Data()));
    EXPECT_EQ(link_.LcpState(), ppp::kAckRcvd);
    const Bytes options = Join({{1, 4, 0x05, 0xDC}, authOption, kPeerMagic});
    link_.Receive(ScriptedPeer::Frame(ppp::kProtocolLcp, 1, 0x41, options));
    const Sent ack = peer_.TakeLast();
    EXPECT_EQ(ack.Code(), 2);
    EXPECT_EQ(ack.packet[1], 0x41);
    EXPECT_EQ(ack.Data(), options);
    EXPECT_EQ(link_.LcpState(), ppp::kOpened);
  }

  // IPCP from Req-Sent to Opened: the peer assigns an address and DNS servers by a Nak.
  void OpenIpcp() {
    ASSERT_EQ(link_.IpcpState(), ppp::kReqSent);
    ASSERT_EQ(link_.SendIpcpConfigureRequest(), EFI_SUCCESS);
    Sent request = peer_.TakeLast();
    EXPECT_EQ(request.Data(), (Bytes{3, 6, 0, 0, 0, 0, 129, 6, 0, 0, 0, 0, 131, 6, 0, 0, 0, 0}));
    const Bytes assigned = {3, 6, 10, 0, 0, 2, 129, 6, 10, 0, 0, 1, 131, 6, 10, 0, 0, 9};
    link_.Receive(ScriptedPeer::Frame(ppp::kProtocolIpcp, 3, request.packet[1], assigned));
    request = peer_.TakeLast();
    EXPECT_EQ(request.Data(), assigned);
    link_.Receive(ScriptedPeer::Frame(ppp::kProtocolIpcp, 2, request.packet[1], assigned));
    EXPECT_EQ(link_.IpcpState(), ppp::kAckRcvd);
    link_.Receive(ScriptedPeer::Frame(ppp::kProtocolIpcp, 1, 0x50, {3, 6, 10, 0, 0, 1}));
    EXPECT_EQ(peer_.TakeLast().Code(), 2);
    EXPECT_EQ(link_.IpcpState(), ppp::kOpened);
    EXPECT_EQ(Bytes(link_.Address().Addr, link_.Address().Addr + 4), (Bytes{10, 0, 0, 2}));
    EXPECT_EQ(Bytes(link_.PrimaryDns().Addr, link_.PrimaryDns().Addr + 4), (Bytes{10, 0, 0, 1}));
  }

  ScriptedPeer peer_;
  ppp::Credentials credentials_;
  ppp::Link link_{peer_, credentials_};
};

TEST_F(PppLinkTest, PapThenIpcp) {
  OpenLcp(kPapOption);
  EXPECT_EQ(link_.ChosenAuth(), ppp::Auth::Pap);
  ASSERT_EQ(link_.SendPapAuthenticate(), EFI_SUCCESS);
  const Sent pap = peer_.TakeLast();
  EXPECT_EQ(pap.protocol, ppp::kProtocolPap);
  EXPECT_EQ(pap.Data(), (Bytes{8, 'u', 's', 'e', 'r', '@', 'i', 's', 'p', 6, 's', '3', 'c', 'r', 'e', 't'}));
  // IPCP packets before the Authenticate-Ack find no handler.
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolIpcp, 1, 0x50, {3, 6, 10, 0, 0, 1}));
  EXPECT_TRUE(peer_.sent.empty());
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolPap, 2, pap.packet[1], {0}));
  EXPECT_EQ(link_.AuthOutcome(), ppp::AuthResult::Accepted);
  OpenIpcp();
}

TEST_F(PppLinkTest, PapNakIsARejection) {
  OpenLcp(kPapOption);
  ASSERT_EQ(link_.SendPapAuthenticate(), EFI_SUCCESS);
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolPap, 3, peer_.TakeLast().packet[1], {0}));
  EXPECT_EQ(link_.AuthOutcome(), ppp::AuthResult::Rejected);
}

TEST_F(PppLinkTest, ChapAnswersWithMd5OfIdentifierPasswordAndChallenge) {
  // A peer naming MS-CHAP (algorithm 0x80) still gets an MD5 response.
  OpenLcp({3, 5, 0xC2, 0x23, 0x80});
  EXPECT_EQ(link_.ChosenAuth(), ppp::Auth::Chap);
  const Bytes challenge = {0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 'a', 'c'};
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolChap, 1, 0x77, challenge));
  const Sent response = peer_.TakeLast();
  EXPECT_EQ(response.protocol, ppp::kProtocolChap);
  EXPECT_EQ(response.Code(), 2);
  EXPECT_EQ(response.packet[1], 0x77);
  Md5 md5;
  const UINT8 id = 0x77;
  md5.Update({&id, 1});
  md5.Update({reinterpret_cast<const UINT8*>("s3cret"), 6});
  md5.Update({challenge.data() + 1, 16});
  UINT8 digest[16];
  md5.Final(digest);
  Bytes expected = {16};
  expected.insert(expected.end(), digest, digest + 16);
  expected.insert(expected.end(), {'u', 's', 'e', 'r', '@', 'i', 's', 'p'});
  EXPECT_EQ(response.Data(), expected);
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolChap, 3, 0x77, {}));
  EXPECT_EQ(link_.AuthOutcome(), ppp::AuthResult::Accepted);
  OpenIpcp();
}

TEST_F(PppLinkTest, NoAuthenticationGoesStraightToIpcp) {
  OpenLcp({});
  EXPECT_EQ(link_.ChosenAuth(), ppp::Auth::None);
  // Ready for the peer's IPCP request as soon as LCP opens, with nothing to wait for.
  EXPECT_EQ(link_.IpcpState(), ppp::kReqSent);
  OpenIpcp();
}

TEST_F(PppLinkTest, PeerRequestOptionsAreCheckedOneByOne) {
  struct Case {
    const char* what;
    Bytes options;
    UINT8 answer;
    Bytes answerData;
  };
  const Case cases[] = {
      {"quality protocol is rejected",
       Join({kPapOption, {4, 8, 0xC0, 0x25, 0, 0, 0, 0}}),
       4,
       {4, 8, 0xC0, 0x25, 0, 0, 0, 0}},
      {"our own magic means a loop", {5, 6, 0x11, 0x22, 0x33, 0x44}, 3, {5, 6, 0x11, 0x22, 0x33, 0x45}},
      {"an unknown authentication is turned to PAP", {3, 4, 0xC0, 0x27}, 3, {3, 4, 0xC0, 0x23}},
      {"the Nak wins over a Reject", Join({{13, 3, 6}, {3, 4, 0xC0, 0x27}}), 3, {3, 4, 0xC0, 0x23}},
  };
  for (const auto& c : cases) {
    peer_.sent.clear();
    peer_.nextMagic = 0x11223345;
    link_.BeginLcp();
    link_.Receive(ScriptedPeer::Frame(ppp::kProtocolLcp, 1, 9, c.options));
    const Sent answer = peer_.TakeLast();
    EXPECT_EQ(answer.Code(), c.answer) << c.what;
    EXPECT_EQ(answer.Data(), c.answerData) << c.what;
    EXPECT_EQ(link_.LcpState(), ppp::kReqSent) << c.what;
  }
}

TEST_F(PppLinkTest, MalformedPacketsAreDroppedUnanswered) {
  link_.BeginLcp();
  const Bytes cases[] = {
      {0xC0, 0x21, 1, 1, 0, 12, 1, 4, 5, 0xDC},                       // length beyond the frame
      {0xC0, 0x21, 1, 1, 0, 3},                                       // length below the header
      ScriptedPeer::Frame(ppp::kProtocolLcp, 1, 1, {1, 0, 5, 0xDC}),  // option length 0
      ScriptedPeer::Frame(ppp::kProtocolLcp, 1, 1, {1, 1}),           // option length 1
      ScriptedPeer::Frame(ppp::kProtocolLcp, 1, 1, {1, 9, 5, 0xDC}),  // option beyond the packet
      ScriptedPeer::Frame(ppp::kProtocolLcp, 9, 1, {1, 2}),           // echo without its magic
      {0xC0},
  };
  for (const Bytes& frame : cases) link_.Receive(frame);
  EXPECT_TRUE(peer_.sent.empty());
  EXPECT_EQ(link_.LcpState(), ppp::kReqSent);

  OpenLcp({3, 5, 0xC2, 0x23, 0x05});
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolChap, 1, 1, {17, 1, 2, 3}));  // value beyond the packet
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolChap, 1, 1, {}));
  EXPECT_TRUE(peer_.sent.empty());
}

TEST_F(PppLinkTest, RejectedDnsOptionsAreAskedNoMore) {
  OpenLcp({});
  link_.BeginIpcp();
  ASSERT_EQ(link_.SendIpcpConfigureRequest(), EFI_SUCCESS);
  const Sent request = peer_.TakeLast();
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolIpcp, 4, request.packet[1], {131, 6, 0, 0, 0, 0}));
  // Asked again at once, without the secondary server, so IPCP does not stall.
  const Sent again = peer_.TakeLast();
  EXPECT_EQ(again.Data(), (Bytes{3, 6, 0, 0, 0, 0, 129, 6, 0, 0, 0, 0}));
  EXPECT_FALSE(link_.RequestsSecondaryDns());
  // A rejected address leaves nothing to negotiate: both layers fail.
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolIpcp, 4, again.packet[1], {3, 6, 0, 0, 0, 0}));
  EXPECT_TRUE(ppp::Link::HasFailed(link_.IpcpState()));
  EXPECT_TRUE(ppp::Link::HasFailed(link_.LcpState()));
}

TEST_F(PppLinkTest, OpenedIpcpWhoseAddressIsRejectedClosesOnlyIpcp) {
  OpenLcp({});
  OpenIpcp();
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolIpcp, 4, 0x51, {3, 6, 10, 0, 0, 2}));
  const Sent terminate = peer_.TakeLast();
  EXPECT_EQ(terminate.protocol, ppp::kProtocolIpcp);
  EXPECT_EQ(terminate.Code(), 5);
  EXPECT_EQ(link_.IpcpState(), ppp::kStopping);
  EXPECT_EQ(link_.LcpState(), ppp::kOpened);
  // The peer's IPCP Terminate-Ack fails both layers, which ends the session.
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolIpcp, 6, terminate.packet[1], {}));
  EXPECT_TRUE(ppp::Link::HasFailed(link_.IpcpState()));
  EXPECT_TRUE(ppp::Link::HasFailed(link_.LcpState()));
}

TEST_F(PppLinkTest, IpcpTerminateRequestMovesOnEvenWhenItsAckIsLost) {
  OpenLcp({});
  ASSERT_EQ(link_.SendIpcpConfigureRequest(), EFI_SUCCESS);
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolIpcp, 1, 0x50, {3, 6, 10, 0, 0, 1}));
  ASSERT_EQ(link_.IpcpState(), ppp::kAckSent);
  peer_.sendStatus = EFI_OUT_OF_RESOURCES;
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolIpcp, 5, 0x52, {}));
  EXPECT_EQ(link_.IpcpState(), ppp::kReqSent);
}

TEST_F(PppLinkTest, OpenedLinkAnswersEchoAndRejectsUnknownProtocols) {
  OpenLcp({});
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolLcp, 9, 0x21, {0xAB, 0xCD, 0xEF, 0x01, 'x'}));
  const Sent reply = peer_.TakeLast();
  EXPECT_EQ(reply.Code(), 10);
  EXPECT_EQ(reply.Data(), (Bytes{0x11, 0x22, 0x33, 0x44, 'x'}));
  link_.Receive(Bytes{0x80, 0x57, 1, 2, 0, 4});  // IPv6CP
  const Sent reject = peer_.TakeLast();
  EXPECT_EQ(reject.protocol, ppp::kProtocolLcp);
  EXPECT_EQ(reject.Code(), 8);
  EXPECT_EQ(reject.Data(), (Bytes{0x80, 0x57, 1, 2, 0, 4}));
  link_.Receive(ScriptedPeer::Frame(ppp::kProtocolLcp, 5, 0x22, {}));
  EXPECT_EQ(peer_.TakeLast().Code(), 6);
  EXPECT_EQ(link_.LcpState(), ppp::kStopping);
}

TEST(PppCredentials, LongerThanTheFieldsIsRefused) {
  ppp::Credentials credentials;
  EXPECT_TRUE(credentials.Set(std::string(40, 'n').c_str(), std::string(40, 'p').c_str()));
  EXPECT_FALSE(credentials.Set(std::string(41, 'n').c_str(), "p"));
  EXPECT_EQ(credentials.nameLength, 0);
  EXPECT_EQ(credentials.name[0], 0);
}

}  // namespace
