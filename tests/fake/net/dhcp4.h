/*
 * A test sets the script fields before the client runs and reads the recorded starts and options
 * afterwards. The child keeps only the driver state and a reference to the script, which must
 * therefore outlive it.
 */
#pragma once
// DHCP4 of a fake interface, with the DHCP server behind it scripted by the test.

#include <vector>

#include "platform/uefi/dhcp4.h"
#include "tests/fake/bound_protocol.h"

struct FakeDhcpServer {
  enum class Answer { Lease, Refuse, Silent };
  Answer answer = Answer::Lease;
  bool alreadyBound = false;
  // 1.5 seconds; not used when the answer is Silent.
  UINT64 replyMicroseconds = 1'500'000;
  EFI_IPv4_ADDRESS client = {{192, 168, 7, 20}};
  EFI_IPv4_ADDRESS mask = {{255, 255, 255, 0}};
  EFI_IPv4_ADDRESS router = {{192, 168, 7, 1}};
  // What the client asked for.
  UINT32 starts = 0;
  std::vector<UINT8> requestedOptions;
};

class FakeDhcp4Child {
 public:
  static constexpr EFI_GUID kProtocolGuid = EFI_DHCP4_PROTOCOL::kGuid;
  explicit FakeDhcp4Child(FakeDhcpServer& server);
  EFI_DHCP4_PROTOCOL* Protocol() { return &bound_.protocol; }

 private:
  static EFI_STATUS EFIAPI GetModeData(EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_MODE_DATA* mode);
  static EFI_STATUS EFIAPI Configure(EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_CONFIG_DATA* config);
  static EFI_STATUS EFIAPI Start(EFI_DHCP4_PROTOCOL* self, EFI_EVENT completion);

  // Lets the static services get from their self argument back to this object.
  BoundProtocol<EFI_DHCP4_PROTOCOL, FakeDhcp4Child> bound_;
  FakeDhcpServer& server_;
  EFI_DHCP4_STATE state_ = Dhcp4Init;
  bool configured_ = false;
};
