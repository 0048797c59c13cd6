// The board's PPPoE link layer over a card: nothing changes without a session; with one, the
// IP layer's packets go into the session, its address requests are answered on the spot, what
// arrives in the session comes out as plain frames, and every buffer the IP layer handed in
// comes back to it exactly once.

#include "board/drivers/pppoe_link.h"

#include <gtest/gtest.h>
#include <string.h>

#include <deque>
#include <vector>

#include "platform/protocols/pppoe_data.h"
#include "platform/runtime/services.h"
#include "platform/uefi/simple_network.h"
#include "tests/fake/firmware_test.h"

namespace {

using Bytes = std::vector<UINT8>;
const UINT8 kClient[6] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
const UINT8 kServer[6] = {0x52, 0x54, 0x00, 0xAA, 0xBB, 0xCC};

// A card that sends at once and hands each sent buffer back on the next GetStatus.
struct FakeCard {
  EFI_SIMPLE_NETWORK_PROTOCOL snp{};
  EFI_SIMPLE_NETWORK_MODE mode{};
  std::vector<Bytes> sent;
  std::deque<void*> done;
  std::deque<Bytes> arriving;

  static FakeCard& Of(EFI_SIMPLE_NETWORK_PROTOCOL* self) { return *reinterpret_cast<FakeCard*>(self); }
  static EFI_STATUS EFIAPI Transmit(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINTN headerSize, UINTN size, void* buffer,
                                    EFI_MAC_ADDRESS*, EFI_MAC_ADDRESS* destination, UINT16* protocol) {
    Bytes frame(static_cast<UINT8*>(buffer), static_cast<UINT8*>(buffer) + size);
    if (headerSize != 0) {
      memcpy(frame.data(), destination->Addr, 6);
      memcpy(frame.data() + 6, kClient, 6);
      frame[12] = static_cast<UINT8>(*protocol >> 8);
      frame[13] = static_cast<UINT8>(*protocol);
    }
    Of(self).sent.push_back(frame);
    Of(self).done.push_back(buffer);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetStatus(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINT32*, void** buffer) {
    auto& done = Of(self).done;
    *buffer = done.empty() ? nullptr : done.front();
    if (!done.empty()) done.pop_front();
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Receive(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINTN* headerSize, UINTN* size, void* buffer,
                                   EFI_MAC_ADDRESS*, EFI_MAC_ADDRESS*, UINT16* protocol) {
    auto& arriving = Of(self).arriving;
    if (arriving.empty()) return EFI_NOT_READY;
    const Bytes frame = arriving.front();
    arriving.pop_front();
    memcpy(buffer, frame.data(), frame.size());
    *size = frame.size();
    if (headerSize != nullptr) *headerSize = 14;
    if (protocol != nullptr) *protocol = static_cast<UINT16>(frame[12] << 8 | frame[13]);
    return EFI_SUCCESS;
  }

  FakeCard() {
    snp.Transmit = Transmit;
    snp.GetStatus = GetStatus;
    snp.Receive = Receive;
    snp.Mode = &mode;
    memcpy(mode.CurrentAddress.Addr, kClient, 6);
    mode.MediaHeaderSize = 14;
  }
};

Bytes Ipv4(size_t length) {
  Bytes packet(length, 0x5A);
  packet[0] = 0x45;
  packet[2] = static_cast<UINT8>(length >> 8);
  packet[3] = static_cast<UINT8>(length);
  packet[9] = 17;
  return packet;
}

class PppoeLinkTest : public FirmwareTest {
 protected:
  void SetUp() override {
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(
        gBS->InstallProtocolInterface(&handle, &EFI_SIMPLE_NETWORK_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &card_.snp),
        EFI_SUCCESS);
    ASSERT_EQ(InstallPppoeLinkLayer(), EFI_SUCCESS);
  }
  void TearDown() override { RemovePppoeLinkLayer(); }

  void StartSession() {
    data_.Active = 1;
    memcpy(data_.ClientMac, kClient, 6);
    memcpy(data_.ServerMac, kServer, 6);
    data_.EtherType = 0x8864;
    data_.VersionType = 0x11;
    const UINT8 id[2] = {0x12, 0x34};
    memcpy(&data_.SessionId, id, 2);
    data_.PppProtocol = 0x21;
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &PEXU_PPPOE_DATA::kGuid, EFI_NATIVE_INTERFACE, &data_),
              EFI_SUCCESS);
  }

  // Sends the packet the way the managed network does: the card writes the header.
  EFI_STATUS Send(Bytes& frame, UINT16 protocol) {
    EFI_MAC_ADDRESS destination{};
    memcpy(destination.Addr, kServer, 6);
    return card_.snp.Transmit(&card_.snp, 14, frame.size(), frame.data(), nullptr, &destination, &protocol);
  }

  std::vector<void*> Returned() {
    std::vector<void*> buffers;
    for (;;) {
      void* buffer = nullptr;
      EXPECT_EQ(card_.snp.GetStatus(&card_.snp, nullptr, &buffer), EFI_SUCCESS);
      if (buffer == nullptr) return buffers;
      buffers.push_back(buffer);
    }
  }

  FakeCard card_;
  PEXU_PPPOE_DATA data_{};
};

TEST_F(PppoeLinkTest, WithoutASessionTheCardIsUnchanged) {
  Bytes frame(14, 0);
  const Bytes packet = Ipv4(40);
  frame.insert(frame.end(), packet.begin(), packet.end());
  ASSERT_EQ(Send(frame, 0x0800), EFI_SUCCESS);
  ASSERT_EQ(card_.sent.size(), 1u);
  EXPECT_EQ(card_.sent[0][12], 0x08);
  EXPECT_EQ(Returned(), std::vector<void*>{frame.data()});
}

TEST_F(PppoeLinkTest, InASessionIpGoesInsideItAndEveryBufferComesBackOnce) {
  StartSession();
  Bytes frame(14, 0);
  const Bytes packet = Ipv4(40);
  frame.insert(frame.end(), packet.begin(), packet.end());
  ASSERT_EQ(Send(frame, 0x0800), EFI_SUCCESS);
  ASSERT_EQ(card_.sent.size(), 1u);
  const Bytes& wrapped = card_.sent[0];
  EXPECT_EQ(Bytes(wrapped.begin(), wrapped.begin() + 6), Bytes(kServer, kServer + 6));
  EXPECT_EQ(Bytes(wrapped.begin() + 12, wrapped.begin() + 22),
            (Bytes{0x88, 0x64, 0x11, 0, 0x12, 0x34, 0, 42, 0, 0x21}));
  EXPECT_EQ(Bytes(wrapped.begin() + 22, wrapped.end()), packet);

  // The address request never reaches the wire; its answer is the next frame received.
  Bytes arp(14, 0);
  const Bytes request = {0,  1,  8, 0, 6, 4, 0, 1, 0x52, 0x54, 0x00, 0x12, 0x34, 0x56,
                         10, 64, 0, 2, 0, 0, 0, 0, 0,    0,    10,   0,    2,    1};
  arp.insert(arp.end(), request.begin(), request.end());
  ASSERT_EQ(Send(arp, 0x0806), EFI_SUCCESS);
  EXPECT_EQ(card_.sent.size(), 1u);
  UINT8 received[1600];
  UINTN size = sizeof(received);
  UINT16 protocol = 0;
  ASSERT_EQ(card_.snp.Receive(&card_.snp, nullptr, &size, received, nullptr, nullptr, &protocol), EFI_SUCCESS);
  EXPECT_EQ(protocol, 0x0806);
  ASSERT_EQ(size, 42u);
  EXPECT_EQ(Bytes(received + 22, received + 28), Bytes(kServer, kServer + 6));

  // Both buffers the IP layer handed in come back, and nothing of the link layer's own.
  std::vector<void*> returned = Returned();
  EXPECT_EQ(returned, (std::vector<void*>{frame.data(), arp.data()}));

  // The server's answer arrives in the session and leaves the card as a plain frame.
  Bytes answer(kServer, kServer + 6);
  answer.insert(answer.begin(), kClient, kClient + 6);
  answer.insert(answer.end(), {0x88, 0x64, 0x11, 0, 0x12, 0x34, 0, 42, 0, 0x21});
  answer.insert(answer.end(), packet.begin(), packet.end());
  card_.arriving.push_back(answer);
  size = sizeof(received);
  ASSERT_EQ(card_.snp.Receive(&card_.snp, nullptr, &size, received, nullptr, nullptr, &protocol), EFI_SUCCESS);
  EXPECT_EQ(protocol, 0x0800);
  ASSERT_EQ(size, 14u + 40u);
  EXPECT_EQ(Bytes(received + 14, received + 54), packet);

  // Once the session ends, frames go out as they come again.
  data_.Active = 0;
  ASSERT_EQ(Send(frame, 0x0800), EFI_SUCCESS);
  EXPECT_EQ(card_.sent.back()[12], 0x08);
}

}  // namespace
