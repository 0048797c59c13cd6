/*
 * Plays the UDP4 protocol with a scripted server in place of a network. Transmit hands the
 * gathered bytes to the script and queues any reply in answers_, while Receive only parks a token.
 * Poll joins the two through Deliver, which completes the parked token with the oldest answer.
 * GetModeData, Routes, Transmit and Receive return EFI_NOT_STARTED until Configure has stored a
 * configuration. Delivered datagrams stay owned here, and the caller must signal the recycle event
 * of each before the child is destroyed.
 */
#include "tests/fake/net/udp4.h"

#include <gtest/gtest.h>
#include <string.h>

#include "tests/fake/events.h"
#include "tests/fake/missing_service.h"

FakeUdp4Child::FakeUdp4Child(FakeDnsServer& server) : server_(server) {
  EFI_UDP4_PROTOCOL& p = bound_.protocol;
  p.GetModeData = GetModeData;
  p.Configure = Configure;
  FAKE_MISSING_SLOT(p, Groups);
  p.Routes = Routes;
  p.Transmit = Transmit;
  p.Receive = Receive;
  p.Cancel = Cancel;
  p.Poll = Poll;
  bound_.owner = this;
}

FakeUdp4Child::~FakeUdp4Child() {
  EXPECT_EQ(receive_, nullptr) << "a UDP4 receive was left posted";
  for (auto& datagram : delivered_) {
    EXPECT_EQ(datagram->recycle, nullptr) << "a received datagram was never given back";
    // Closed here so that the event does not outlive the Datagram that is its context.
    if (datagram->recycle != nullptr) IgnoreStatus(FakeEvents::Active().Close(datagram->recycle));
  }
}

EFI_STATUS EFIAPI FakeUdp4Child::GetModeData(EFI_UDP4_PROTOCOL* self, EFI_UDP4_CONFIG_DATA* config, EFI_IP4_MODE_DATA*,
                                             EFI_MANAGED_NETWORK_CONFIG_DATA*, EFI_SIMPLE_NETWORK_MODE*) {
  auto& me = decltype(bound_)::From(self);
  if (!me.config_) return EFI_NOT_STARTED;
  if (config != nullptr) *config = *me.config_;
  return EFI_SUCCESS;
}

// A null config unconfigures the child but leaves queued answers and a posted receive in place.
// Port 0 becomes kAssignedPort in config_ alone, so GetModeData reports 49152 while the server's
// record keeps the 0 the caller passed.
EFI_STATUS EFIAPI FakeUdp4Child::Configure(EFI_UDP4_PROTOCOL* self, EFI_UDP4_CONFIG_DATA* config) {
  auto& me = decltype(bound_)::From(self);
  if (config == nullptr) {
    me.config_.reset();
    return EFI_SUCCESS;
  }
  me.config_ = *config;
  if (me.config_->StationPort == 0) me.config_->StationPort = kAssignedPort;
  me.server_.configurations.push_back(*config);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeUdp4Child::Routes(EFI_UDP4_PROTOCOL* self, BOOLEAN deleteRoute, EFI_IPv4_ADDRESS* subnet,
                                        EFI_IPv4_ADDRESS* mask, EFI_IPv4_ADDRESS* gateway) {
  auto& me = decltype(bound_)::From(self);
  if (!me.config_) return EFI_NOT_STARTED;
  if (!deleteRoute) me.server_.routes.push_back({*subnet, *mask, *gateway});
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeUdp4Child::Transmit(EFI_UDP4_PROTOCOL* self, EFI_UDP4_COMPLETION_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  if (!me.config_) return EFI_NOT_STARTED;
  if (token == nullptr || token->Packet.TxData == nullptr) return EFI_INVALID_PARAMETER;
  const EFI_UDP4_TRANSMIT_DATA& data = *token->Packet.TxData;
  std::vector<UINT8> bytes;
  for (UINT32 i = 0; i < data.FragmentCount; ++i) {
    const auto* fragment = static_cast<const UINT8*>(data.FragmentTable[i].FragmentBuffer);
    bytes.insert(bytes.end(), fragment, fragment + data.FragmentTable[i].FragmentLength);
  }
  // Fragments of 2 and 30 bytes, for example, must come with a DataLength of 32.
  EXPECT_EQ(bytes.size(), data.DataLength);
  if (data.UdpSessionData != nullptr) EXPECT_EQ(data.UdpSessionData->DestinationPort, 53);
  me.server_.queries.push_back(bytes);
  // Calling an empty std::function would throw, so a server without a script just records the
  // query.
  if (me.server_.answer) {
    if (auto answer = me.server_.answer(bytes)) me.answers_.push_back(*answer);
  }
  token->Status = EFI_SUCCESS;
  IgnoreStatus(FakeEvents::Active().Signal(token->Event));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeUdp4Child::Receive(EFI_UDP4_PROTOCOL* self, EFI_UDP4_COMPLETION_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  if (!me.config_) return EFI_NOT_STARTED;
  // One receive at a time: a second post is refused until Deliver or Cancel empties the slot.
  if (token == nullptr || me.receive_ != nullptr) return EFI_ACCESS_DENIED;
  me.receive_ = token;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeUdp4Child::Cancel(EFI_UDP4_PROTOCOL* self, EFI_UDP4_COMPLETION_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  // Only the posted token can be cancelled; a null token does not mean "all" and gets
  // EFI_NOT_FOUND.
  if (token != nullptr && token == me.receive_) {
    me.receive_ = nullptr;
    token->Status = EFI_ABORTED;
    IgnoreStatus(FakeEvents::Active().Signal(token->Event));
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI FakeUdp4Child::Poll(EFI_UDP4_PROTOCOL* self) {
  decltype(bound_)::From(self).Deliver();
  return EFI_SUCCESS;
}

void EFIAPI FakeUdp4Child::Recycled(EFI_EVENT event, void* context) {
  auto* datagram = static_cast<Datagram*>(context);
  // Null marks the datagram as given back, which the destructor checks. Its memory stays in
  // delivered_ until then.
  datagram->recycle = nullptr;
  IgnoreStatus(FakeEvents::Active().Close(event));
}

void FakeUdp4Child::Deliver() {
  if (receive_ == nullptr || answers_.empty()) return;
  // On the heap, because the event context, RxData and the fragment table point into the datagram
  // and must stay valid while delivered_ grows.
  auto datagram = std::make_unique<Datagram>();
  datagram->bytes = answers_.front();
  answers_.pop_front();
  EXPECT_EQ(
      FakeEvents::Active().Create(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Recycled, datagram.get(), nullptr, &datagram->recycle),
      EFI_SUCCESS);
  datagram->data.RecycleSignal = datagram->recycle;
  datagram->data.DataLength = static_cast<UINT32>(datagram->bytes.size());
  datagram->data.FragmentCount = 1;
  datagram->data.FragmentTable[0] = {static_cast<UINT32>(datagram->bytes.size()), datagram->bytes.data()};
  // Emptied before the signal, so a notification handler that posts the next receive finds the
  // slot free.
  EFI_UDP4_COMPLETION_TOKEN* token = std::exchange(receive_, nullptr);
  token->Status = EFI_SUCCESS;
  token->Packet.RxData = &datagram->data;
  delivered_.push_back(std::move(datagram));
  IgnoreStatus(FakeEvents::Active().Signal(token->Event));
}
