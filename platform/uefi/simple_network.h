#pragma once
// The simple network protocol of UEFI 2.10: the raw frame service under the managed network.

#include "platform/uefi/managed_network.h"
#include "platform/uefi/network.h"
#include "platform/uefi/types.h"

struct EFI_SIMPLE_NETWORK_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xA19832B9, 0xAC25, 0x11D3, {0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

  UINT64 Revision;
  EFI_STATUS(EFIAPI* Start)(EFI_SIMPLE_NETWORK_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Stop)(EFI_SIMPLE_NETWORK_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Initialize)(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINTN extraRxBufferSize, UINTN extraTxBufferSize);
  EFI_STATUS(EFIAPI* Reset)(EFI_SIMPLE_NETWORK_PROTOCOL* self, BOOLEAN extendedVerification);
  EFI_STATUS(EFIAPI* Shutdown)(EFI_SIMPLE_NETWORK_PROTOCOL* self);
  EFI_STATUS(EFIAPI* ReceiveFilters)
  (EFI_SIMPLE_NETWORK_PROTOCOL* self, UINT32 enable, UINT32 disable, BOOLEAN resetMCastFilter, UINTN mCastFilterCount,
   EFI_MAC_ADDRESS* mCastFilter);
  EFI_STATUS(EFIAPI* StationAddress)(EFI_SIMPLE_NETWORK_PROTOCOL* self, BOOLEAN reset, EFI_MAC_ADDRESS* newAddress);
  EFI_STATUS(EFIAPI* Statistics)
  (EFI_SIMPLE_NETWORK_PROTOCOL* self, BOOLEAN reset, UINTN* statisticsSize, void* statisticsTable);
  EFI_STATUS(EFIAPI* MCastIpToMac)
  (EFI_SIMPLE_NETWORK_PROTOCOL* self, BOOLEAN ipv6, EFI_IP_ADDRESS* ip, EFI_MAC_ADDRESS* mac);
  EFI_STATUS(EFIAPI* NvData)
  (EFI_SIMPLE_NETWORK_PROTOCOL* self, BOOLEAN readWrite, UINTN offset, UINTN bufferSize, void* buffer);
  EFI_STATUS(EFIAPI* GetStatus)(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINT32* interruptStatus, void** txBuffer);
  // With a non-zero headerSize the driver writes the media header into the buffer's first
  // bytes from the addresses and protocol; with 0 the buffer carries its own.
  EFI_STATUS(EFIAPI* Transmit)
  (EFI_SIMPLE_NETWORK_PROTOCOL* self, UINTN headerSize, UINTN bufferSize, void* buffer, EFI_MAC_ADDRESS* sourceAddress,
   EFI_MAC_ADDRESS* destinationAddress, UINT16* protocol);
  EFI_STATUS(EFIAPI* Receive)
  (EFI_SIMPLE_NETWORK_PROTOCOL* self, UINTN* headerSize, UINTN* bufferSize, void* buffer,
   EFI_MAC_ADDRESS* sourceAddress, EFI_MAC_ADDRESS* destinationAddress, UINT16* protocol);
  EFI_EVENT WaitForPacket;
  EFI_SIMPLE_NETWORK_MODE* Mode;
};
static_assert(offsetof(EFI_SIMPLE_NETWORK_PROTOCOL, GetStatus) == 88);
static_assert(offsetof(EFI_SIMPLE_NETWORK_PROTOCOL, Transmit) == 96);
static_assert(offsetof(EFI_SIMPLE_NETWORK_PROTOCOL, Receive) == 104);
static_assert(offsetof(EFI_SIMPLE_NETWORK_PROTOCOL, Mode) == 120);
static_assert(sizeof(EFI_SIMPLE_NETWORK_PROTOCOL) == 128);
