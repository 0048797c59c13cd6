#pragma once
// One fake network interface: a controller handle with the DHCP4, UDP4, TCP4, MNP and IP4
// service bindings, each child speaking to the scripted server of its protocol.

#include "tests/fake/net/dhcp4.h"
#include "tests/fake/net/mnp.h"
#include "tests/fake/net/service_binding.h"
#include "tests/fake/net/tcp4.h"
#include "tests/fake/net/udp4.h"

class FakeNetInterface {
 public:
  FakeNetInterface();
  ~FakeNetInterface();
  FakeNetInterface(const FakeNetInterface&) = delete;
  FakeNetInterface& operator=(const FakeNetInterface&) = delete;

  EFI_HANDLE Handle() const { return handle_; }
  size_t ChildCount() const {
    return dhcp4_.ChildCount() + udp4_.ChildCount() + tcp4_.ChildCount() + mnp_.ChildCount() + ip4_.ChildCount();
  }

  FakeDhcpServer dhcp;
  FakeDnsServer dns;
  FakeHttpServer http;
  FakePppoePeer pppoe;

 private:
  FakeServiceBinding<FakeDhcp4Child> dhcp4_{[this] { return std::make_unique<FakeDhcp4Child>(dhcp); }};
  FakeServiceBinding<FakeUdp4Child> udp4_{[this] { return std::make_unique<FakeUdp4Child>(dns); }};
  FakeServiceBinding<FakeTcp4Child> tcp4_{[this] { return std::make_unique<FakeTcp4Child>(http); }};
  FakeServiceBinding<FakeMnpChild> mnp_{[this] { return std::make_unique<FakeMnpChild>(pppoe); }};
  FakeServiceBinding<FakeIp4Child> ip4_{[] { return std::make_unique<FakeIp4Child>(); }};
  EFI_HANDLE handle_ = nullptr;
};
