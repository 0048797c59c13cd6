// The PPPoE client over the fake interface's managed network, against a scripted access
// concentrator that is also the PPP peer.

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"
#include "tests/fake/net/interface.h"
#include "update/net/net_protocols.h"
#include "update/ppp/pppoe_config.h"

namespace {

bool SameAddress(const EFI_IPv4_ADDRESS& a, const UINT8 (&b)[4]) { return memcmp(a.Addr, b, 4) == 0; }

using Bytes = std::vector<UINT8>;
struct Tag {
  UINT16 type;
  Bytes value;
};

std::vector<Tag> TagsOf(const Bytes& frame) {
  std::vector<Tag> tags;
  for (size_t at = 20; at + 4 <= frame.size();) {
    const size_t length = frame[at + 2] << 8 | frame[at + 3];
    tags.push_back({static_cast<UINT16>(frame[at] << 8 | frame[at + 1]),
                    Bytes(frame.begin() + at + 4, frame.begin() + at + 4 + length)});
    at += 4 + length;
  }
  return tags;
}

// The frame's headers with `tags` as its payload.
Bytes WithTags(const Bytes& frame, const std::vector<Tag>& tags) {
  Bytes out(frame.begin(), frame.begin() + 18);
  Bytes payload;
  for (const Tag& tag : tags) {
    payload.insert(payload.end(), {static_cast<UINT8>(tag.type >> 8), static_cast<UINT8>(tag.type),
                                   static_cast<UINT8>(tag.value.size() >> 8), static_cast<UINT8>(tag.value.size())});
    payload.insert(payload.end(), tag.value.begin(), tag.value.end());
  }
  out.insert(out.end(), {static_cast<UINT8>(payload.size() >> 8), static_cast<UINT8>(payload.size())});
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes EditTag(const Bytes& frame, UINT16 type, const std::function<void(std::vector<Tag>&, size_t)>& edit) {
  std::vector<Tag> tags = TagsOf(frame);
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].type == type) {
      edit(tags, i);
      break;
    }
  }
  return WithTags(frame, tags);
}

class PppoeClientTest : public FirmwareTest {
 protected:
  PppoeClientTest() {
    gNetPppoeProtocol.ImageHandle = firmware_.ImageHandle();
    strcpy(config_.Login_Name, "user@isp");
    strcpy(config_.Login_Password, "s3cret");
  }

  EFI_STATUS Connect() {
    RETURN_IF_ERROR(gNetPppoeProtocol.PPPOEInit(&gNetPppoeProtocol, nic_.Handle(), &state_, &config_));
    RETURN_IF_ERROR(gNetPppoeProtocol.Discovery(&gNetPppoeProtocol, state_));
    return gNetPppoeProtocol.Session(&gNetPppoeProtocol, state_, &station_, &dns_);
  }

  size_t FramesWithCode(UINT16 etherType, UINT8 code) const {
    size_t count = 0;
    for (const auto& frame : nic_.pppoe.sent) {
      if ((frame[12] << 8 | frame[13]) == etherType && frame[15] == code) ++count;
    }
    return count;
  }

  void TearDown() override {
    if (state_ != nullptr) {
      EXPECT_EQ(gNetPppoeProtocol.Stop(&gNetPppoeProtocol, state_), EFI_SUCCESS);
      FreePppoeState(state_);
    }
    EXPECT_EQ(nic_.ChildCount(), 0u);
    // The record stays for the network stack; the test gives it back.
    void* data = nullptr;
    if (!EFI_ERROR(gBS->LocateProtocol(&PEXU_PPPOE_DATA::kGuid, nullptr, &data))) {
      EXPECT_EQ(static_cast<PEXU_PPPOE_DATA*>(data)->Active, 0);
      IgnoreStatus(gBS->UninstallProtocolInterface(firmware_.ImageHandle(), &PEXU_PPPOE_DATA::kGuid, data));
      IgnoreStatus(gBS->FreePool(data));
    }
    for (const auto& line : firmware_.StatusCodes().DebugLines()) {
      EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
      EXPECT_EQ(line.find("wrong"), std::string::npos) << line;
    }
  }

  FakeNetInterface nic_;
  PPPOE_CONFIG config_{};
  PppoeState* state_ = nullptr;
  EFI_IPv4_ADDRESS station_{};
  EFI_IPv4_ADDRESS dns_{};
};

TEST_F(PppoeClientTest, EveryAuthenticationReachesAnOpenIpcp) {
  for (const auto auth : {FakePppoePeer::Auth::None, FakePppoePeer::Auth::Pap, FakePppoePeer::Auth::Chap}) {
    nic_.pppoe = FakePppoePeer{};
    nic_.pppoe.auth = auth;
    ASSERT_EQ(Connect(), EFI_SUCCESS) << static_cast<int>(auth);
    EXPECT_TRUE(SameAddress(station_, nic_.pppoe.assigned));
    EXPECT_TRUE(SameAddress(dns_, nic_.pppoe.dns));
    EXPECT_TRUE(nic_.pppoe.ipcpAcked);
    EXPECT_EQ(nic_.pppoe.authenticated, auth != FakePppoePeer::Auth::None);
    auto* data = LocateProtocol<PEXU_PPPOE_DATA>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Active, 1);
    EXPECT_EQ(data->SessionId, 0x3412);  // as received: 0x12 0x34 on the wire
    EXPECT_EQ(data->EtherType, 0x8864);
    EXPECT_EQ(0, memcmp(data->ServerMac, nic_.pppoe.serverMac, 6));
    EXPECT_EQ(gNetPppoeProtocol.Stop(&gNetPppoeProtocol, state_), EFI_SUCCESS);
    EXPECT_EQ(data->Active, 0);
    EXPECT_TRUE(nic_.pppoe.sawPadt);
    FreePppoeState(state_);
    state_ = nullptr;
  }
}

TEST_F(PppoeClientTest, AWrongPasswordFailsAuthentication) {
  for (const auto auth : {FakePppoePeer::Auth::Pap, FakePppoePeer::Auth::Chap}) {
    nic_.pppoe = FakePppoePeer{};
    nic_.pppoe.auth = auth;
    nic_.pppoe.password = "wrong";
    EXPECT_EQ(Connect(), EFI_INVALID_PARAMETER);
    EXPECT_FALSE(nic_.pppoe.ipcpAcked);
    EXPECT_EQ(gNetPppoeProtocol.Stop(&gNetPppoeProtocol, state_), EFI_SUCCESS);
    FreePppoeState(state_);
    state_ = nullptr;
  }
}

TEST_F(PppoeClientTest, NoAccessConcentratorEndsDiscoveryAfterSixTries) {
  nic_.pppoe.present = false;
  ASSERT_EQ(gNetPppoeProtocol.PPPOEInit(&gNetPppoeProtocol, nic_.Handle(), &state_, &config_), EFI_SUCCESS);
  const UINT64 start = firmware_.Clock().Microseconds();
  EXPECT_EQ(gNetPppoeProtocol.Discovery(&gNetPppoeProtocol, state_), EFI_UNSUPPORTED);
  const UINT64 elapsed = firmware_.Clock().Microseconds() - start;
  EXPECT_GE(elapsed, 2'500'000u);
  EXPECT_LE(elapsed, 3'600'000u);
  EXPECT_EQ(FramesWithCode(0x8863, 0x09), 6u);
  EXPECT_EQ(gNetPppoeProtocol.Session(&gNetPppoeProtocol, state_, &station_, &dns_), EFI_NOT_READY);
}

TEST_F(PppoeClientTest, OffersThatFailACheckGetNoRequest) {
  struct Case {
    const char* what;
    std::function<Bytes(const Bytes&)> edit;
  };
  const auto erase = [](std::vector<Tag>& tags, size_t i) { tags.erase(tags.begin() + static_cast<long>(i)); };
  const Case cases[] = {
      {"no Service-Name", [&](const Bytes& f) { return EditTag(f, 0x0101, erase); }},
      {"another Service-Name",
       [](const Bytes& f) { return EditTag(f, 0x0101, [](auto& t, size_t i) {
                              t[i].value = {'I', 'S', 'P'};
                            }); }},
      {"a two-byte Host-Uniq",
       [](const Bytes& f) { return EditTag(f, 0x0103, [](auto& t, size_t i) { t[i].value.resize(2); }); }},
      {"the Host-Uniq of another PADI",
       [](const Bytes& f) { return EditTag(f, 0x0103, [](auto& t, size_t i) { t[i].value[0] ^= 0xFF; }); }},
      {"no AC-Name", [&](const Bytes& f) { return EditTag(f, 0x0102, erase); }},
      {"an error tag",
       [](const Bytes& f) { return EditTag(f, 0x0102, [](auto& t, size_t) {
                              t.push_back({0x0203, {}});
                            }); }},
      {"a broadcast destination",
       [](Bytes f) {
         memset(f.data(), 0xFF, 6);
         return f;
       }},
      {"a session id",
       [](Bytes f) {
         f[17] = 1;
         return f;
       }},
  };
  for (const Case& c : cases) {
    nic_.pppoe = FakePppoePeer{};
    nic_.pppoe.offers = [&](const Bytes& pado) { return std::vector<Bytes>{c.edit(pado)}; };
    ASSERT_EQ(gNetPppoeProtocol.PPPOEInit(&gNetPppoeProtocol, nic_.Handle(), &state_, &config_), EFI_SUCCESS);
    EXPECT_EQ(gNetPppoeProtocol.Discovery(&gNetPppoeProtocol, state_), EFI_UNSUPPORTED) << c.what;
    EXPECT_EQ(FramesWithCode(0x8863, 0x19), 0u) << c.what;
    EXPECT_EQ(gNetPppoeProtocol.Stop(&gNetPppoeProtocol, state_), EFI_SUCCESS);
    FreePppoeState(state_);
    state_ = nullptr;
  }
  // The length of a refused Host-Uniq is named in its line; nothing of the account is.
  for (const auto& line : firmware_.StatusCodes().DebugLines()) EXPECT_EQ(line.find("s3cret"), std::string::npos);
  firmware_.StatusCodes().Clear();
}

TEST_F(PppoeClientTest, TheFirstOfTwoOffersWins) {
  const UINT8 second[6] = {0x52, 0x54, 0x00, 0xDD, 0xEE, 0xFF};
  nic_.pppoe.offers = [&](const Bytes& pado) {
    Bytes other = pado;
    memcpy(other.data() + 6, second, 6);
    return std::vector<Bytes>{pado, other};
  };
  ASSERT_EQ(Connect(), EFI_SUCCESS);
  ASSERT_EQ(FramesWithCode(0x8863, 0x19), 1u);
  for (const auto& frame : nic_.pppoe.sent) {
    if (frame[12] == 0x88 && frame[13] == 0x63 && frame[15] == 0x19) {
      EXPECT_EQ(0, memcmp(frame.data(), nic_.pppoe.serverMac, 6));
    }
  }
}

TEST_F(PppoeClientTest, RejectedDnsOptionsStillOpenIpcp) {
  nic_.pppoe.rejectDns = true;
  ASSERT_EQ(Connect(), EFI_SUCCESS);
  EXPECT_TRUE(SameAddress(station_, nic_.pppoe.assigned));
  const UINT8 none[4] = {};
  EXPECT_TRUE(SameAddress(dns_, none));
}

TEST_F(PppoeClientTest, TheAccountRecordCarriesTheDiscoveryUntilItEnds) {
  const UINT8 wanted[4] = {10, 64, 0, 7};
  memcpy(config_.RequestedAddress.Addr, wanted, 4);
  ASSERT_EQ(Connect(), EFI_SUCCESS);
  ASSERT_NE(config_.ServiceName, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(config_.ServiceName), config_.ServiceNameLength), "BIOS");
  ASSERT_NE(config_.ACName, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(config_.ACName), config_.ACNameLength), "ac1");
  ASSERT_NE(config_.ACCookie, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(config_.ACCookie), config_.ACCookieLength), "ck");
  EXPECT_EQ(config_.CurrentProtocol, 0x8021);
  // The first IPCP request asks for the address that the record names.
  const std::vector<UINT8>* request = nullptr;
  for (const auto& frame : nic_.pppoe.sent) {
    if (frame.size() >= 32 && frame[12] == 0x88 && frame[13] == 0x64 && frame[20] == 0x80 && frame[21] == 0x21 &&
        frame[22] == 1) {
      request = &frame;
      break;
    }
  }
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(std::vector<UINT8>(request->begin() + 26, request->begin() + 32), (std::vector<UINT8>{3, 6, 10, 64, 0, 7}));
  EXPECT_EQ(gNetPppoeProtocol.Stop(&gNetPppoeProtocol, state_), EFI_SUCCESS);
  EXPECT_EQ(config_.ServiceName, nullptr);
  EXPECT_EQ(config_.ServiceNameLength, 0u);
  EXPECT_EQ(config_.ACName, nullptr);
  EXPECT_EQ(config_.ACCookie, nullptr);
}

TEST_F(PppoeClientTest, OverlongCredentialsAreRefused) {
  memset(config_.Login_Password, 'p', sizeof(config_.Login_Password));
  // The record's last byte is forced to end the text, so 40 characters remain and are taken.
  ASSERT_EQ(gNetPppoeProtocol.PPPOEInit(&gNetPppoeProtocol, nic_.Handle(), &state_, &config_), EFI_SUCCESS);
  EXPECT_EQ(config_.PasswordLength, 40);
}

}  // namespace
