/*
 * Plays the DHCP4 driver for one child, in the order Configure, Start, then a timed reply.
 * Configure records the requested options in the shared server script, Start schedules the outcome
 * with the fake events, and GetModeData gives out the addresses once the state is bound.
 */
#include "tests/fake/net/dhcp4.h"

#include <gtest/gtest.h>

#include "tests/fake/events.h"
#include "tests/fake/missing_service.h"

FakeDhcp4Child::FakeDhcp4Child(FakeDhcpServer& server) : server_(server) {
  // A server that is already bound skips the exchange: GetModeData reports the lease at once, and
  // Configure is refused because the state is not Dhcp4Init.
  if (server.alreadyBound) state_ = Dhcp4Bound;
  EFI_DHCP4_PROTOCOL& p = bound_.protocol;
  p.GetModeData = GetModeData;
  p.Configure = Configure;
  p.Start = Start;
  FAKE_MISSING_SLOT(p, RenewRebind);
  FAKE_MISSING_SLOT(p, Release);
  FAKE_MISSING_SLOT(p, Stop);
  FAKE_MISSING_SLOT(p, Build);
  FAKE_MISSING_SLOT(p, TransmitReceive);
  FAKE_MISSING_SLOT(p, Parse);
  bound_.owner = this;
}

EFI_STATUS EFIAPI FakeDhcp4Child::GetModeData(EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_MODE_DATA* mode) {
  auto& me = decltype(bound_)::From(self);
  if (mode == nullptr) return EFI_INVALID_PARAMETER;
  *mode = {};
  mode->State = me.state_;
  if (me.state_ == Dhcp4Bound) {
    mode->ClientAddress = me.server_.client;
    mode->SubnetMask = me.server_.mask;
    mode->RouterAddress = me.server_.router;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeDhcp4Child::Configure(EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_CONFIG_DATA* config) {
  auto& me = decltype(bound_)::From(self);
  if (config == nullptr || me.state_ != Dhcp4Init) return EFI_ACCESS_DENIED;
  // Options are flattened without their length byte: opcode 55 with data {1, 3} is stored as 55,
  // 1, 3. Clearing first keeps only the latest request.
  me.server_.requestedOptions.clear();
  for (UINT32 i = 0; i < config->OptionCount; ++i) {
    const EFI_DHCP4_PACKET_OPTION* option = config->OptionList[i];
    me.server_.requestedOptions.push_back(option->OpCode);
    for (UINT8 j = 0; j < option->Length; ++j) me.server_.requestedOptions.push_back(option->Data[j]);
  }
  me.configured_ = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeDhcp4Child::Start(EFI_DHCP4_PROTOCOL* self, EFI_EVENT completion) {
  auto& me = decltype(bound_)::From(self);
  if (!me.configured_) return EFI_NOT_STARTED;
  ++me.server_.starts;
  me.state_ = Dhcp4Selecting;
  // Silence leaves the state at Dhcp4Selecting and the event unsignalled, so the caller has to
  // give up by itself.
  if (me.server_.answer == FakeDhcpServer::Answer::Silent) return EFI_SUCCESS;
  FakeDhcp4Child* child = &me;
  // The lambda keeps a raw pointer, so the child must still exist when the reply comes due.
  FakeEvents::Active().At(me.server_.replyMicroseconds, [child, completion] {
    // The driver signals completion whether the lease came or not.
    child->state_ = child->server_.answer == FakeDhcpServer::Answer::Lease ? Dhcp4Bound : Dhcp4Init;
    IgnoreStatus(FakeEvents::Active().Signal(completion));
  });
  return EFI_SUCCESS;
}
