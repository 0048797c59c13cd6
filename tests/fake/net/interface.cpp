/*
 * Publishes the network service bindings on one handle and withdraws them when the interface goes
 * away. The constructor starts from a null handle_, which the first install fills in, so the later
 * ones join the same handle.
 */
#include "tests/fake/net/interface.h"

#include "tests/fake/handles.h"

FakeNetInterface::FakeNetInterface() {
  FakeHandles& handles = FakeHandles::Active();
  EXPECT_EQ(handles.InstallProtocol(&handle_, &EFI_DHCP4_PROTOCOL::kServiceBindingGuid, dhcp4_.Protocol()),
            EFI_SUCCESS);
  EXPECT_EQ(handles.InstallProtocol(&handle_, &EFI_UDP4_PROTOCOL::kServiceBindingGuid, udp4_.Protocol()), EFI_SUCCESS);
  EXPECT_EQ(handles.InstallProtocol(&handle_, &EFI_TCP4_PROTOCOL::kServiceBindingGuid, tcp4_.Protocol()), EFI_SUCCESS);
  EXPECT_EQ(handles.InstallProtocol(&handle_, &EFI_MANAGED_NETWORK_PROTOCOL::kServiceBindingGuid, mnp_.Protocol()),
            EFI_SUCCESS);
  EXPECT_EQ(handles.InstallProtocol(&handle_, &EFI_IP4_PROTOCOL::kServiceBindingGuid, ip4_.Protocol()), EFI_SUCCESS);
}

FakeNetInterface::~FakeNetInterface() {
  FakeHandles& handles = FakeHandles::Active();
  // The destructor body runs before the binding members are destroyed, so the handle database
  // gives up each protocol pointer while it is still valid. The bindings then check for children
  // left behind.
  IgnoreStatus(handles.UninstallProtocol(handle_, &EFI_DHCP4_PROTOCOL::kServiceBindingGuid, dhcp4_.Protocol()));
  IgnoreStatus(handles.UninstallProtocol(handle_, &EFI_UDP4_PROTOCOL::kServiceBindingGuid, udp4_.Protocol()));
  IgnoreStatus(handles.UninstallProtocol(handle_, &EFI_TCP4_PROTOCOL::kServiceBindingGuid, tcp4_.Protocol()));
  IgnoreStatus(handles.UninstallProtocol(handle_, &EFI_MANAGED_NETWORK_PROTOCOL::kServiceBindingGuid, mnp_.Protocol()));
  IgnoreStatus(handles.UninstallProtocol(handle_, &EFI_IP4_PROTOCOL::kServiceBindingGuid, ip4_.Protocol()));
}
