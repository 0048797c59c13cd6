/*
 * Lays out the structures and function table for sending and receiving UDP datagrams over IPv4. An
 * instance is configured first; Transmit and Receive then each take a token whose event signals
 * completion and whose Packet points to the data. The firmware shares these layouts, so the
 * assertions pin the offsets where padding or unaligned addresses could shift a field.
 */
#pragma once
// The UDP4 protocol of UEFI 2.10.

#include "platform/uefi/ip4.h"
#include "platform/uefi/network.h"
#include "platform/uefi/types.h"

struct EFI_UDP4_CONFIG_DATA {
  BOOLEAN AcceptBroadcast;
  BOOLEAN AcceptPromiscuous;
  BOOLEAN AcceptAnyPort;
  BOOLEAN AllowDuplicatePort;
  UINT8 TypeOfService;
  UINT8 TimeToLive;
  BOOLEAN DoNotFragment;
  UINT32 ReceiveTimeout;
  UINT32 TransmitTimeout;
  BOOLEAN UseDefaultAddress;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT16 StationPort;
  EFI_IPv4_ADDRESS RemoteAddress;
  UINT16 RemotePort;
};
static_assert(offsetof(EFI_UDP4_CONFIG_DATA, ReceiveTimeout) == 8);
// An address has byte alignment, so it follows the flag at 16 directly, at an odd offset. The mask
// then ends at 25 and the port moves to 26.
static_assert(offsetof(EFI_UDP4_CONFIG_DATA, StationAddress) == 17);
static_assert(offsetof(EFI_UDP4_CONFIG_DATA, StationPort) == 26);
static_assert(offsetof(EFI_UDP4_CONFIG_DATA, RemoteAddress) == 28);
// RemotePort ends at 34; the 32-bit timeouts give the structure 4-byte alignment, which rounds it
// to 36.
static_assert(sizeof(EFI_UDP4_CONFIG_DATA) == 36);

struct EFI_UDP4_SESSION_DATA {
  EFI_IPv4_ADDRESS SourceAddress;
  UINT16 SourcePort;
  EFI_IPv4_ADDRESS DestinationAddress;
  UINT16 DestinationPort;
};
static_assert(offsetof(EFI_UDP4_SESSION_DATA, DestinationPort) == 10);
static_assert(sizeof(EFI_UDP4_SESSION_DATA) == 12);

struct EFI_UDP4_FRAGMENT_DATA {
  UINT32 FragmentLength;
  void* FragmentBuffer;
};
static_assert(sizeof(EFI_UDP4_FRAGMENT_DATA) == 16);

struct EFI_UDP4_TRANSMIT_DATA {
  EFI_UDP4_SESSION_DATA* UdpSessionData;
  EFI_IPv4_ADDRESS* GatewayAddress;
  UINT32 DataLength;
  UINT32 FragmentCount;
  // The first of FragmentCount entries. Two fragments need 24 + 2 * 16 = 56 bytes, so sizeof is
  // enough for one only.
  EFI_UDP4_FRAGMENT_DATA FragmentTable[1];
};
static_assert(offsetof(EFI_UDP4_TRANSMIT_DATA, FragmentTable) == 24);
static_assert(sizeof(EFI_UDP4_TRANSMIT_DATA) == 40);

struct EFI_UDP4_RECEIVE_DATA {
  EFI_TIME TimeStamp;
  // The received buffers belong to the UDP driver. The receiver signals this event when it has
  // finished with them, and must not touch the data afterwards.
  EFI_EVENT RecycleSignal;
  EFI_UDP4_SESSION_DATA UdpSession;
  UINT32 DataLength;
  UINT32 FragmentCount;
  EFI_UDP4_FRAGMENT_DATA FragmentTable[1];
};
static_assert(offsetof(EFI_UDP4_RECEIVE_DATA, UdpSession) == 24);
static_assert(offsetof(EFI_UDP4_RECEIVE_DATA, DataLength) == 36);
// FragmentCount ends at 44; 4 bytes of padding align the pointers inside the table.
static_assert(offsetof(EFI_UDP4_RECEIVE_DATA, FragmentTable) == 48);
static_assert(sizeof(EFI_UDP4_RECEIVE_DATA) == 64);

struct EFI_UDP4_COMPLETION_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
  // Which member is valid follows from the call: RxData is set by the driver for Receive, TxData
  // by the caller for Transmit.
  union {
    EFI_UDP4_RECEIVE_DATA* RxData;
    EFI_UDP4_TRANSMIT_DATA* TxData;
  } Packet;
};
static_assert(sizeof(EFI_UDP4_COMPLETION_TOKEN) == 24);

struct EFI_UDP4_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x3AD9DF29, 0x4501, 0x478D, {0xB1, 0xF8, 0x7F, 0x7F, 0xE7, 0x0E, 0x50, 0xF3}};
  static constexpr EFI_GUID kServiceBindingGuid = {
      0x83F01464, 0x99BD, 0x45E5, {0xB3, 0x83, 0xAF, 0x63, 0x05, 0xD8, 0xE9, 0xE6}};

  EFI_STATUS(EFIAPI* GetModeData)
  (EFI_UDP4_PROTOCOL* self, EFI_UDP4_CONFIG_DATA* udp4ConfigData, EFI_IP4_MODE_DATA* ip4ModeData,
   EFI_MANAGED_NETWORK_CONFIG_DATA* mnpConfigData, EFI_SIMPLE_NETWORK_MODE* snpModeData);
  EFI_STATUS(EFIAPI* Configure)(EFI_UDP4_PROTOCOL* self, EFI_UDP4_CONFIG_DATA* udpConfigData);
  EFI_STATUS(EFIAPI* Groups)(EFI_UDP4_PROTOCOL* self, BOOLEAN joinFlag, EFI_IPv4_ADDRESS* multicastAddress);
  EFI_STATUS(EFIAPI* Routes)
  (EFI_UDP4_PROTOCOL* self, BOOLEAN deleteRoute, EFI_IPv4_ADDRESS* subnetAddress, EFI_IPv4_ADDRESS* subnetMask,
   EFI_IPv4_ADDRESS* gatewayAddress);
  EFI_STATUS(EFIAPI* Transmit)(EFI_UDP4_PROTOCOL* self, EFI_UDP4_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Receive)(EFI_UDP4_PROTOCOL* self, EFI_UDP4_COMPLETION_TOKEN* token);
  // Finds the pending request by the token's address, so pass the same token, not a copy.
  EFI_STATUS(EFIAPI* Cancel)(EFI_UDP4_PROTOCOL* self, EFI_UDP4_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Poll)(EFI_UDP4_PROTOCOL* self);
};
static_assert(sizeof(EFI_UDP4_PROTOCOL) == 64);

using EFI_UDP4_SERVICE_BINDING_PROTOCOL = ServiceBinding<EFI_UDP4_PROTOCOL::kServiceBindingGuid>;
