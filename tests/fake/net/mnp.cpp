/*
 * Carries the client's Ethernet frames to a scripted PPPoE and PPP peer and brings the peer's
 * frames back. Transmit hands a frame to the peer at once and queues the answers, which reach the
 * client only when a receive is posted and Poll runs Deliver. The peer moves through discovery,
 * LCP, optional authentication and IPCP, each step triggered by a client frame. A delivered frame
 * stays owned by the child, and the client must signal its recycle event before the child is
 * destroyed.
 */
#include "tests/fake/net/mnp.h"

#include <gtest/gtest.h>
#include <string.h>

#include "tests/fake/events.h"
#include "tests/fake/missing_service.h"
#include "update/ppp/md5.h"

namespace {

// The first two are EtherTypes, read at frame offset 12; the others are PPP protocol numbers, read
// at the start of a session payload.
constexpr UINT16 kDiscovery = 0x8863;
constexpr UINT16 kSession = 0x8864;
constexpr UINT16 kLcp = 0xC021;
constexpr UINT16 kPap = 0xC023;
constexpr UINT16 kChap = 0xC223;
constexpr UINT16 kIpcp = 0x8021;

// Network byte order: the bytes 0x88, 0x63 give 0x8863. The caller must make sure that two bytes
// are there.
UINT16 Read16(const UINT8* b) { return static_cast<UINT16>(b[0] << 8 | b[1]); }

// The tags of a discovery payload, as (type, value) pairs; stops at anything malformed.
std::vector<std::pair<UINT16, std::vector<UINT8>>> Tags(const std::vector<UINT8>& frame) {
  std::vector<std::pair<UINT16, std::vector<UINT8>>> tags;
  // The payload starts at 20, after 14 bytes of Ethernet header and 6 of PPPoE header; the last
  // two of those, at 18, hold its length.
  const size_t end = 20 + Read16(&frame[18]);
  size_t at = 20;
  // The length field may claim more than the frame holds, so end is checked against the real size
  // first. Since at never passes end, the unsigned subtractions cannot wrap.
  while (end <= frame.size() && end - at >= 4) {
    const UINT16 type = Read16(&frame[at]);
    const UINT16 length = Read16(&frame[at + 2]);
    if (end - at - 4 < length) break;
    tags.push_back({type, std::vector<UINT8>(frame.begin() + at + 4, frame.begin() + at + 4 + length)});
    at += 4 + length;
  }
  return tags;
}

// Type and length are two bytes each, high byte first: type 0x0104 with the value "ck" becomes 01
// 04 00 02 63 6B.
void AddTag(std::vector<UINT8>& payload, UINT16 type, const std::vector<UINT8>& value) {
  payload.push_back(static_cast<UINT8>(type >> 8));
  payload.push_back(static_cast<UINT8>(type));
  payload.push_back(static_cast<UINT8>(value.size() >> 8));
  payload.push_back(static_cast<UINT8>(value.size()));
  payload.insert(payload.end(), value.begin(), value.end());
}

}  // namespace

// Addresses the frame from the peer to the client, destination first. The byte 0x11 is PPPoE
// version 1 and type 1, and the session id is zero for an offer because no session exists yet.
FakePppoePeer::Bytes FakePppoePeer::Frame(UINT16 etherType, UINT8 code, bool withSession, const Bytes& payload) const {
  Bytes f(clientMac, clientMac + 6);
  f.insert(f.end(), serverMac, serverMac + 6);
  f.push_back(static_cast<UINT8>(etherType >> 8));
  f.push_back(static_cast<UINT8>(etherType));
  f.push_back(0x11);
  f.push_back(code);
  f.push_back(withSession ? sessionId[0] : 0);
  f.push_back(withSession ? sessionId[1] : 0);
  f.push_back(static_cast<UINT8>(payload.size() >> 8));
  f.push_back(static_cast<UINT8>(payload.size()));
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

// The PPP length counts code, id, the length field and the data, but not the two protocol bytes: 6
// bytes of data give a length of 10 in a payload of 12.
FakePppoePeer::Bytes FakePppoePeer::Ppp(UINT16 protocol, UINT8 code, UINT8 id, const Bytes& data) const {
  Bytes p = {static_cast<UINT8>(protocol >> 8),          static_cast<UINT8>(protocol),       code, id,
             static_cast<UINT8>((data.size() + 4) >> 8), static_cast<UINT8>(data.size() + 4)};
  p.insert(p.end(), data.begin(), data.end());
  return Frame(kSession, 0, true, p);
}

std::vector<FakePppoePeer::Bytes> FakePppoePeer::Answer(const Bytes& frame) {
  // Recorded before the checks, so a malformed frame shows up in sent as well.
  sent.push_back(frame);
  EXPECT_GE(frame.size(), 20u);
  // EXPECT_GE does not leave the function, so this return is what protects the fixed offsets read
  // below.
  if (frame.size() < 20) return {};
  EXPECT_EQ(20u + Read16(&frame[18]), frame.size()) << "LENGTH must count the payload exactly";
  EXPECT_EQ(0, memcmp(&frame[6], clientMac, 6));
  const UINT16 etherType = Read16(&frame[12]);
  if (etherType == kSession) return OnSession(Bytes(frame.begin() + 20, frame.end()));
  // An absent peer ignores the whole discovery stage, and a PADT is then not noted either. Session
  // frames have already been handled above.
  if (!present) return {};
  const UINT8 code = frame[15];
  Bytes payload;
  if (code == 0x09 || code == 0x19) {  // PADI, PADR: answer with the client's own tags
    bool cookie = false;
    for (const auto& [type, value] : Tags(frame)) {
      // Service-Name and Host-Uniq go back unchanged, so the client can match the reply to its
      // request.
      if (type == 0x0101 || type == 0x0103) AddTag(payload, type, value);
      if (type == 0x0104) cookie = value == Bytes{'c', 'k'};
    }
    if (code == 0x09) {
      AddTag(payload, 0x0102, {'a', 'c', '1'});
      AddTag(payload, 0x0104, {'c', 'k'});
      const Bytes pado = Frame(kDiscovery, 0x07, false, payload);
      // The script may return no frame, several, or altered ones, for example to test how a client
      // chooses between offers.
      if (offers) return offers(pado);
      return {pado};
    }
    EXPECT_TRUE(cookie) << "the PADR must echo the AC-Cookie";
    // The PADS is the first frame to carry the session id; the peer's PPP frames carry the same
    // one.
    return {Frame(kDiscovery, 0x65, true, payload)};
  }
  if (code == 0xA7) sawPadt = true;
  return {};
}

// Takes the payload behind the PPPoE header: protocol, code, id, length, then data. Replies are
// collected in the order they are sent, and a packet that no branch knows gets none.
std::vector<FakePppoePeer::Bytes> FakePppoePeer::OnSession(const Bytes& ppp) {
  EXPECT_GE(ppp.size(), 6u);
  if (ppp.size() < 6) return {};
  const UINT16 protocol = Read16(ppp.data());
  const UINT8 code = ppp[2];
  const UINT8 id = ppp[3];
  EXPECT_EQ(Read16(&ppp[4]) + 2u, ppp.size()) << "PPP length must count the packet exactly";
  const Bytes data(ppp.begin() + 6, ppp.end());
  std::vector<Bytes> out;
  // The peer's own Configure-Request, with one IP-Address option (type 3, length 6). The client's
  // acknowledgement of it needs no reaction here.
  const auto openIpcp = [&] { out.push_back(Ppp(kIpcp, 1, 0x60, {3, 6, 10, 64, 0, 1})); };
  if (protocol == kLcp && code == 1) {
    out.push_back(Ppp(kLcp, 2, id, data));
    // The peer's request goes out with the first acknowledgement only, so a client that repeats
    // its request does not get a second one.
    if (!lcpRequested_) {
      lcpRequested_ = true;
      // Option 1 sets the MRU to 0x05D4 = 1492, the 1500 bytes of an Ethernet payload less 6 of
      // PPPoE header and 2 of PPP protocol. Option 5 is the magic number. Option 3, added below,
      // names the authentication protocol, for CHAP with algorithm 5, MD5.
      Bytes options = {1, 4, 0x05, 0xD4, 5, 6, 0xDE, 0xAD, 0xBE, 0xEF};
      if (auth == Auth::Pap) options.insert(options.end(), {3, 4, 0xC0, 0x23});
      if (auth == Auth::Chap) options.insert(options.end(), {3, 5, 0xC2, 0x23, 0x05});
      out.push_back(Ppp(kLcp, 1, 0x51, options));
    }
  } else if (protocol == kLcp && code == 2) {
    // The client has accepted the peer's options. CHAP begins with a challenge from the peer and
    // no authentication leads straight to IPCP, but with PAP the client speaks first, so nothing
    // is sent.
    if (auth == Auth::Chap) {
      // A fixed pattern keeps runs repeatable: 3, 20, 37 and so on, up to 15 * 17 + 3 = 258, which
      // the cast wraps to 2.
      for (int i = 0; i < 16; ++i) challenge_[i] = static_cast<UINT8>(i * 17 + 3);
      Bytes challenge = {16};
      challenge.insert(challenge.end(), challenge_, challenge_ + 16);
      challenge.insert(challenge.end(), {'a', 'c', '1'});
      out.push_back(Ppp(kChap, 1, challengeId_, challenge));
    } else if (auth == Auth::None) {
      openIpcp();
    }
  } else if (protocol == kPap && code == 1) {
    // PAP puts a one-byte length before the name and before the password: "ab" and "c" are
    // expected as 2, a, b, 1, c.
    const Bytes expected = [&] {
      Bytes b = {static_cast<UINT8>(name.size())};
      b.insert(b.end(), name.begin(), name.end());
      b.push_back(static_cast<UINT8>(password.size()));
      b.insert(b.end(), password.begin(), password.end());
      return b;
    }();
    authenticated = data == expected;
    // Code 2 accepts and 3 refuses; the single zero byte is the length of an empty message.
    out.push_back(Ppp(kPap, authenticated ? 2 : 3, id, {0}));
    if (authenticated) openIpcp();
  } else if (protocol == kChap && code == 2) {
    Md5 md5;
    // CHAP hashes the identifier, the secret and the challenge in exactly this order; any other
    // order would refuse a correct client.
    md5.Update({&challengeId_, 1});
    md5.Update({reinterpret_cast<const UINT8*>(password.data()), password.size()});
    md5.Update({challenge_, 16});
    UINT8 digest[16];
    md5.Final(digest);
    // The size is compared first, so the later reads stay inside data: a name of 8 characters
    // needs 1 + 16 + 8 = 25 bytes.
    authenticated = data.size() == 17 + name.size() && data[0] == 16 && memcmp(&data[1], digest, 16) == 0 &&
                    std::string(data.begin() + 17, data.end()) == name;
    out.push_back(Ppp(kChap, authenticated ? 3 : 4, id, {}));
    if (authenticated) openIpcp();
  } else if (protocol == kIpcp && code == 1) {
    Bytes reject;
    Bytes nak;
    // An option's length includes its type and length bytes. The walk ends at a length below 2,
    // since 0 would never advance, and at an option that runs past the data.
    for (size_t at = 0; at + 2 <= data.size() && data[at + 1] >= 2 && at + data[at + 1] <= data.size();
         at += data[at + 1]) {
      const Bytes option(data.begin() + at, data.begin() + at + data[at + 1]);
      // 129 and 131 ask for the primary and secondary DNS server; both are held to the same dns
      // address.
      const bool isDns = option[0] == 129 || option[0] == 131;
      if (isDns && rejectDns) {
        reject.insert(reject.end(), option.begin(), option.end());
      } else if (option[0] == 3 && memcmp(&option[2], assigned, 4) != 0) {
        // A nak carries the value the peer wants, which is how a client that asks for address zero
        // learns the assigned one.
        nak.insert(nak.end(), {3, 6, assigned[0], assigned[1], assigned[2], assigned[3]});
      } else if (isDns && memcmp(&option[2], dns, 4) != 0) {
        nak.insert(nak.end(), {option[0], 6, dns[0], dns[1], dns[2], dns[3]});
      }
    }
    // A request gets one reply, and a reject goes before a nak. With rejectDns set, a request for
    // a zero address and both DNS options first has the DNS options rejected; the repeat without
    // them gets a nak with the assigned address, and the third request is acknowledged.
    if (!reject.empty()) {
      out.push_back(Ppp(kIpcp, 4, id, reject));
    } else if (!nak.empty()) {
      out.push_back(Ppp(kIpcp, 3, id, nak));
    } else {
      ipcpAcked = true;
      out.push_back(Ppp(kIpcp, 2, id, data));
    }
  }
  return out;
}

FakeMnpChild::FakeMnpChild(FakePppoePeer& peer) : peer_(peer) {
  EFI_MANAGED_NETWORK_PROTOCOL& p = bound_.protocol;
  p.GetModeData = GetModeData;
  p.Configure = Configure;
  FAKE_MISSING_SLOT(p, McastIpToMac);
  FAKE_MISSING_SLOT(p, Groups);
  p.Transmit = Transmit;
  p.Receive = Receive;
  p.Cancel = Cancel;
  p.Poll = Poll;
  bound_.owner = this;
}

// Recycled clears the recycle field, so one that is still set marks a frame the client holds. Its
// event is closed here because its context, the Received, is about to be freed.
FakeMnpChild::~FakeMnpChild() {
  EXPECT_EQ(receive_, nullptr) << "an MNP receive was left posted";
  for (auto& received : delivered_) {
    EXPECT_EQ(received->recycle, nullptr) << "a received frame was never given back";
    if (received->recycle != nullptr) IgnoreStatus(FakeEvents::Active().Close(received->recycle));
  }
}

EFI_STATUS EFIAPI FakeMnpChild::GetModeData(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_CONFIG_DATA*,
                                            EFI_SIMPLE_NETWORK_MODE* mode) {
  auto& me = decltype(bound_)::From(self);
  // Filled in even when the result is EFI_NOT_STARTED, so a client can read its MAC address before
  // it configures the child.
  if (mode != nullptr) {
    *mode = {};
    mode->HwAddressSize = 6;
    mode->MediaHeaderSize = 14;
    mode->MaxPacketSize = 1500;
    memcpy(mode->CurrentAddress.Addr, me.peer_.clientMac, 6);
    mode->MediaPresent = TRUE;
  }
  return me.configured_ ? EFI_SUCCESS : EFI_NOT_STARTED;
}

EFI_STATUS EFIAPI FakeMnpChild::Configure(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_CONFIG_DATA* config) {
  auto& me = decltype(bound_)::From(self);
  me.configured_ = config != nullptr;
  me.filter_ = config != nullptr ? config->ProtocolTypeFilter : 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeMnpChild::Transmit(EFI_MANAGED_NETWORK_PROTOCOL* self,
                                         EFI_MANAGED_NETWORK_COMPLETION_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  if (!me.configured_) return EFI_NOT_STARTED;
  const EFI_MANAGED_NETWORK_TRANSMIT_DATA& data = *token->Packet.TxData;
  // Only the first fragment is read, so the client must pass the whole frame, media header
  // included, in one buffer.
  EXPECT_EQ(data.FragmentCount, 1u);
  EXPECT_EQ(data.HeaderLength + data.DataLength, data.FragmentTable[0].FragmentLength);
  const auto* bytes = static_cast<const UINT8*>(data.FragmentTable[0].FragmentBuffer);
  const std::vector<UINT8> frame(bytes, bytes + data.FragmentTable[0].FragmentLength);
  // The answers are queued before the transmit completes, so a client that reacts to the event
  // finds them waiting.
  for (auto& answer : me.peer_.Answer(frame)) me.inbound_.push_back(std::move(answer));
  token->Status = EFI_SUCCESS;
  IgnoreStatus(FakeEvents::Active().Signal(token->Event));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeMnpChild::Receive(EFI_MANAGED_NETWORK_PROTOCOL* self,
                                        EFI_MANAGED_NETWORK_COMPLETION_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  if (!me.configured_) return EFI_NOT_STARTED;
  // One receive may be outstanding. Its token is kept by pointer and must stay valid until Deliver
  // or Cancel completes it.
  if (me.receive_ != nullptr) return EFI_ACCESS_DENIED;
  me.receive_ = token;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeMnpChild::Cancel(EFI_MANAGED_NETWORK_PROTOCOL* self,
                                       EFI_MANAGED_NETWORK_COMPLETION_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  if (token == nullptr || token != me.receive_) return EFI_NOT_FOUND;
  // Cleared before the signal, so that a handler of the event can post the next receive.
  me.receive_ = nullptr;
  token->Status = EFI_ABORTED;
  IgnoreStatus(FakeEvents::Active().Signal(token->Event));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeMnpChild::Poll(EFI_MANAGED_NETWORK_PROTOCOL* self) {
  decltype(bound_)::From(self).Deliver();
  return EFI_SUCCESS;
}

// Runs when the client signals that it is done with a frame. The Received itself stays in
// delivered_, so its buffer lives as long as the child.
void EFIAPI FakeMnpChild::Recycled(EFI_EVENT event, void* context) {
  static_cast<Received*>(context)->recycle = nullptr;
  IgnoreStatus(FakeEvents::Active().Close(event));
}

void FakeMnpChild::Deliver() {
  while (receive_ != nullptr && !inbound_.empty()) {
    std::vector<UINT8> frame = std::move(inbound_.front());
    inbound_.pop_front();
    // The filter drops what the client did not ask for, as the real one does.
    if (Read16(&frame[12]) != filter_) continue;
    // On the heap because the event context and the pointers in data need an address that does not
    // move when delivered_ grows.
    auto received = std::make_unique<Received>();
    received->frame = std::move(frame);
    EXPECT_EQ(FakeEvents::Active().Create(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Recycled, received.get(), nullptr,
                                          &received->recycle),
              EFI_SUCCESS);
    EFI_MANAGED_NETWORK_RECEIVE_DATA& data = received->data;
    data.RecycleEvent = received->recycle;
    data.PacketLength = static_cast<UINT32>(received->frame.size());
    data.HeaderLength = 14;
    data.AddressLength = 6;
    // Without the Ethernet header: a frame of 60 bytes has 46 bytes of data.
    data.DataLength = data.PacketLength - 14;
    data.ProtocolType = Read16(&received->frame[12]);
    data.DestinationAddress = received->frame.data();
    data.SourceAddress = received->frame.data() + 6;
    data.MediaHeader = received->frame.data();
    data.PacketData = received->frame.data() + 14;
    // The receive is taken out before the signal, so a handler may post another, which this loop
    // can then serve within the same Poll.
    EFI_MANAGED_NETWORK_COMPLETION_TOKEN* token = std::exchange(receive_, nullptr);
    token->Status = EFI_SUCCESS;
    token->Packet.RxData = &data;
    delivered_.push_back(std::move(received));
    IgnoreStatus(FakeEvents::Active().Signal(token->Event));
  }
}

// No service here has to find its way back to the child, so a plain protocol table without an
// owner is enough.
FakeIp4Child::FakeIp4Child() {
  FAKE_MISSING_SLOT(protocol_, GetModeData);
  FAKE_MISSING_SLOT(protocol_, Configure);
  FAKE_MISSING_SLOT(protocol_, Groups);
  FAKE_MISSING_SLOT(protocol_, Routes);
  FAKE_MISSING_SLOT(protocol_, Transmit);
  FAKE_MISSING_SLOT(protocol_, Receive);
  FAKE_MISSING_SLOT(protocol_, Cancel);
  FAKE_MISSING_SLOT(protocol_, Poll);
}
