#pragma once
// EFI_ATA_PASS_THRU_PROTOCOL of the UEFI specification (2.x), as far as the board's IDE/AHCI bus
// uses it: the ports and devices of an ATA controller, and one command packet to a device.

#include <stddef.h>

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

inline constexpr UINT16 kAtaNoPortMultiplier = 0xFFFF;
// The value that starts a walk of GetNextPort or GetNextDevice.
inline constexpr UINT16 kAtaFirstAddress = 0xFFFF;

namespace ata_protocol {
inline constexpr UINT8 kNonData = 0x02;
inline constexpr UINT8 kPioDataIn = 0x04;
}  // namespace ata_protocol

namespace ata_length {
inline constexpr UINT8 kNoDataTransfer = 0x00;
inline constexpr UINT8 kSectorCount = 0x20;
inline constexpr UINT8 kBytes = 0x80;
}  // namespace ata_length

struct EFI_ATA_PASS_THRU_MODE {
  UINT32 Attributes;
  UINT32 IoAlign;
};

struct EFI_ATA_COMMAND_BLOCK {
  UINT8 Reserved1[2];
  UINT8 AtaCommand;
  UINT8 AtaFeatures;
  UINT8 AtaSectorNumber;
  UINT8 AtaCylinderLow;
  UINT8 AtaCylinderHigh;
  UINT8 AtaDeviceHead;
  UINT8 AtaSectorNumberExp;
  UINT8 AtaCylinderLowExp;
  UINT8 AtaCylinderHighExp;
  UINT8 AtaFeaturesExp;
  UINT8 AtaSectorCount;
  UINT8 AtaSectorCountExp;
  UINT8 Reserved2[6];
};
static_assert(sizeof(EFI_ATA_COMMAND_BLOCK) == 20);

struct EFI_ATA_STATUS_BLOCK {
  UINT8 Reserved1[2];
  UINT8 AtaStatus;
  UINT8 AtaError;
  UINT8 AtaSectorNumber;
  UINT8 AtaCylinderLow;
  UINT8 AtaCylinderHigh;
  UINT8 AtaDeviceHead;
  UINT8 AtaSectorNumberExp;
  UINT8 AtaCylinderLowExp;
  UINT8 AtaCylinderHighExp;
  UINT8 Reserved2;
  UINT8 AtaSectorCount;
  UINT8 AtaSectorCountExp;
  UINT8 Reserved3[6];
};
static_assert(sizeof(EFI_ATA_STATUS_BLOCK) == 20);

struct EFI_ATA_PASS_THRU_COMMAND_PACKET {
  EFI_ATA_STATUS_BLOCK* Asb;
  EFI_ATA_COMMAND_BLOCK* Acb;
  UINT64 Timeout;  // 100 ns units, 0 for none
  void* InDataBuffer;
  void* OutDataBuffer;
  UINT32 InTransferLength;
  UINT32 OutTransferLength;
  UINT8 Protocol;
  UINT8 Length;
};
static_assert(offsetof(EFI_ATA_PASS_THRU_COMMAND_PACKET, InTransferLength) == 40);
static_assert(offsetof(EFI_ATA_PASS_THRU_COMMAND_PACKET, Protocol) == 48);

struct EFI_ATA_PASS_THRU_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x1D3DE7F0, 0x0807, 0x424F, {0xAA, 0x69, 0x11, 0xA5, 0x4E, 0x19, 0xA4, 0x6F}};

  EFI_ATA_PASS_THRU_MODE* Mode;
  EFI_STATUS(EFIAPI* PassThru)
  (EFI_ATA_PASS_THRU_PROTOCOL* self, UINT16 port, UINT16 portMultiplierPort, EFI_ATA_PASS_THRU_COMMAND_PACKET* packet,
   EFI_EVENT event);
  EFI_STATUS(EFIAPI* GetNextPort)(EFI_ATA_PASS_THRU_PROTOCOL* self, UINT16* port);
  EFI_STATUS(EFIAPI* GetNextDevice)(EFI_ATA_PASS_THRU_PROTOCOL* self, UINT16 port, UINT16* portMultiplierPort);
  void* BuildDevicePath;
  void* GetDevice;
  void* ResetPort;
  void* ResetDevice;
};
static_assert(sizeof(EFI_ATA_PASS_THRU_PROTOCOL) == 64);
