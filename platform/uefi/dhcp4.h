#pragma once
// The DHCP4 protocol of UEFI 2.10: configuration, mode data and the calls that run a lease.

#include "platform/uefi/network.h"
#include "platform/uefi/types.h"

enum EFI_DHCP4_STATE : UINT32 {
  Dhcp4Stopped,
  Dhcp4Init,
  Dhcp4Selecting,
  Dhcp4Requesting,
  Dhcp4Bound,
  Dhcp4Renewing,
  Dhcp4Rebinding,
  Dhcp4InitReboot,
  Dhcp4Rebooting
};

enum EFI_DHCP4_EVENT : UINT32 {
  Dhcp4SendDiscover = 1,
  Dhcp4RcvdOffer,
  Dhcp4SelectOffer,
  Dhcp4SendRequest,
  Dhcp4RcvdAck,
  Dhcp4RcvdNak,
  Dhcp4SendDecline,
  Dhcp4BoundCompleted,
  Dhcp4EnterRenewing,
  Dhcp4EnterRebinding,
  Dhcp4AddressLost,
  Dhcp4Fail
};

#pragma pack(push, 1)
struct EFI_DHCP4_PACKET_OPTION {
  UINT8 OpCode;
  UINT8 Length;
  UINT8 Data[1];
};
#pragma pack(pop)
static_assert(sizeof(EFI_DHCP4_PACKET_OPTION) == 3);

// Packets are only passed through by address here.
struct EFI_DHCP4_PACKET;
struct EFI_DHCP4_TRANSMIT_RECEIVE_TOKEN;
struct EFI_DHCP4_PROTOCOL;

using EFI_DHCP4_CALLBACK = EFI_STATUS(EFIAPI*)(EFI_DHCP4_PROTOCOL* self, void* context, EFI_DHCP4_STATE currentState,
                                               EFI_DHCP4_EVENT dhcp4Event, EFI_DHCP4_PACKET* packet,
                                               EFI_DHCP4_PACKET** newPacket);

struct EFI_DHCP4_CONFIG_DATA {
  UINT32 DiscoverTryCount;
  UINT32* DiscoverTimeout;
  UINT32 RequestTryCount;
  UINT32* RequestTimeout;
  EFI_IPv4_ADDRESS ClientAddress;
  EFI_DHCP4_CALLBACK Dhcp4Callback;
  void* CallbackContext;
  UINT32 OptionCount;
  EFI_DHCP4_PACKET_OPTION** OptionList;
};
static_assert(offsetof(EFI_DHCP4_CONFIG_DATA, ClientAddress) == 32);
static_assert(offsetof(EFI_DHCP4_CONFIG_DATA, OptionList) == 64);
static_assert(sizeof(EFI_DHCP4_CONFIG_DATA) == 72);

struct EFI_DHCP4_MODE_DATA {
  EFI_DHCP4_STATE State;
  EFI_DHCP4_CONFIG_DATA ConfigData;
  EFI_IPv4_ADDRESS ClientAddress;
  EFI_MAC_ADDRESS ClientMacAddress;
  EFI_IPv4_ADDRESS ServerAddress;
  EFI_IPv4_ADDRESS RouterAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT32 LeaseTime;
  EFI_DHCP4_PACKET* ReplyPacket;
};
static_assert(offsetof(EFI_DHCP4_MODE_DATA, ClientAddress) == 80);
static_assert(offsetof(EFI_DHCP4_MODE_DATA, RouterAddress) == 120);
static_assert(offsetof(EFI_DHCP4_MODE_DATA, SubnetMask) == 124);
static_assert(offsetof(EFI_DHCP4_MODE_DATA, ReplyPacket) == 136);
static_assert(sizeof(EFI_DHCP4_MODE_DATA) == 144);

struct EFI_DHCP4_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x8A219718, 0x4EF5, 0x4761, {0x91, 0xC8, 0xC0, 0xF0, 0x4B, 0xDA, 0x9E, 0x56}};
  static constexpr EFI_GUID kServiceBindingGuid = {
      0x9D9A39D8, 0xBD42, 0x4A73, {0xA4, 0xD5, 0x8E, 0xE9, 0x4B, 0xE1, 0x13, 0x80}};

  EFI_STATUS(EFIAPI* GetModeData)(EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_MODE_DATA* dhcp4ModeData);
  EFI_STATUS(EFIAPI* Configure)(EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_CONFIG_DATA* dhcp4CfgData);
  EFI_STATUS(EFIAPI* Start)(EFI_DHCP4_PROTOCOL* self, EFI_EVENT completionEvent);
  EFI_STATUS(EFIAPI* RenewRebind)(EFI_DHCP4_PROTOCOL* self, BOOLEAN rebindRequest, EFI_EVENT completionEvent);
  EFI_STATUS(EFIAPI* Release)(EFI_DHCP4_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Stop)(EFI_DHCP4_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Build)
  (EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_PACKET* seedPacket, UINT32 deleteCount, UINT8* deleteList, UINT32 appendCount,
   EFI_DHCP4_PACKET_OPTION** appendList, EFI_DHCP4_PACKET** newPacket);
  EFI_STATUS(EFIAPI* TransmitReceive)(EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_TRANSMIT_RECEIVE_TOKEN* token);
  EFI_STATUS(EFIAPI* Parse)
  (EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_PACKET* packet, UINT32* optionCount, EFI_DHCP4_PACKET_OPTION** packetOptionList);
};
static_assert(sizeof(EFI_DHCP4_PROTOCOL) == 72);

using EFI_DHCP4_SERVICE_BINDING_PROTOCOL = ServiceBinding<EFI_DHCP4_PROTOCOL::kServiceBindingGuid>;
