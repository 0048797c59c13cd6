#pragma once
// The IP4 protocol of UEFI 2.10: its configuration and mode data, which UDP4 and
// TCP4 report too, and the route entry.

#include "platform/uefi/managed_network.h"
#include "platform/uefi/network.h"
#include "platform/uefi/types.h"

struct EFI_IP4_CONFIG_DATA {
  UINT8 DefaultProtocol;
  BOOLEAN AcceptAnyProtocol;
  BOOLEAN AcceptIcmpErrors;
  BOOLEAN AcceptBroadcast;
  BOOLEAN AcceptPromiscuous;
  BOOLEAN UseDefaultAddress;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT8 TypeOfService;
  UINT8 TimeToLive;
  BOOLEAN DoNotFragment;
  BOOLEAN RawData;
  UINT32 ReceiveTimeout;
  UINT32 TransmitTimeout;
};
static_assert(offsetof(EFI_IP4_CONFIG_DATA, StationAddress) == 6);
static_assert(offsetof(EFI_IP4_CONFIG_DATA, ReceiveTimeout) == 20);
static_assert(sizeof(EFI_IP4_CONFIG_DATA) == 28);

struct EFI_IP4_ROUTE_TABLE {
  EFI_IPv4_ADDRESS SubnetAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  EFI_IPv4_ADDRESS GatewayAddress;
};
static_assert(sizeof(EFI_IP4_ROUTE_TABLE) == 12);

struct EFI_IP4_ICMP_TYPE {
  UINT8 Type;
  UINT8 Code;
};

struct EFI_IP4_MODE_DATA {
  BOOLEAN IsStarted;
  UINT32 MaxPacketSize;
  EFI_IP4_CONFIG_DATA ConfigData;
  BOOLEAN IsConfigured;
  UINT32 GroupCount;
  EFI_IPv4_ADDRESS* GroupTable;
  UINT32 RouteCount;
  EFI_IP4_ROUTE_TABLE* RouteTable;
  UINT32 IcmpTypeCount;
  EFI_IP4_ICMP_TYPE* IcmpTypeList;
};
static_assert(offsetof(EFI_IP4_MODE_DATA, ConfigData) == 8);
static_assert(offsetof(EFI_IP4_MODE_DATA, GroupTable) == 48);
static_assert(offsetof(EFI_IP4_MODE_DATA, RouteTable) == 64);
static_assert(sizeof(EFI_IP4_MODE_DATA) == 88);

// Only opened here (its child keeps the interface's IP layer attached); packets never pass.
struct EFI_IP4_COMPLETION_TOKEN;

struct EFI_IP4_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x41D94CD2, 0x35B6, 0x455A, {0x82, 0x58, 0xD4, 0xE5, 0x13, 0x34, 0xAA, 0xDD}};
  static constexpr EFI_GUID kServiceBindingGuid = {
      0xC51711E7, 0xB4BF, 0x404A, {0xBF, 0xB8, 0x0A, 0x04, 0x8E, 0xF1, 0xFF, 0xE4}};

  EFI_STATUS(EFIAPI* GetModeData)
  (EFI_IP4_PROTOCOL* self, EFI_IP4_MODE_DATA* ip4ModeData, EFI_MANAGED_NETWORK_CONFIG_DATA* mnpConfigData,
   EFI_SIMPLE_NETWORK_MODE* snpModeData);
  EFI_STATUS(EFIAPI* Configure)(EFI_IP4_PROTOCOL* self, EFI_IP4_CONFIG_DATA* ipConfigData);
  EFI_STATUS(EFIAPI* Groups)(EFI_IP4_PROTOCOL* self, BOOLEAN joinFlag, EFI_IPv4_ADDRESS* groupAddress);
  EFI_STATUS(EFIAPI* Routes)
  (EFI_IP4_PROTOCOL* self, BOOLEAN deleteRoute, EFI_IPv4_ADDRESS* subnetAddress, EFI_IPv4_ADDRESS* subnetMask,
   EFI_IPv4_ADDRESS* gatewayAddress);
  EFI_STATUS(EFIAPI* Transmit)(EFI_IP4_PROTOCOL* self, EFI_IP4_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Receive)(EFI_IP4_PROTOCOL* self, EFI_IP4_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Cancel)(EFI_IP4_PROTOCOL* self, EFI_IP4_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Poll)(EFI_IP4_PROTOCOL* self);
};
static_assert(sizeof(EFI_IP4_PROTOCOL) == 64);

using EFI_IP4_SERVICE_BINDING_PROTOCOL = ServiceBinding<EFI_IP4_PROTOCOL::kServiceBindingGuid>;

// The old IP4 configuration protocol; only its handles are counted, so no table is declared.
struct EFI_IP4_CONFIG_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x3B95AA31, 0x3793, 0x434B, {0x86, 0x67, 0xC8, 0x07, 0x08, 0x92, 0xE0, 0x5E}};
};

// The IP4 configuration protocol of UEFI 2.0, which OVMF no longer has; only its presence on
// a card's handle is used.
inline constexpr EFI_GUID kIp4ConfigProtocolGuid = {
    0x3B95AA31, 0x3793, 0x434B, {0x86, 0x67, 0xC8, 0x07, 0x08, 0x92, 0xE0, 0x5E}};
