#pragma once
// Protocols of other platform drivers that the engine's hook handlers call when they are
// there. Only the members the engine uses are typed; each keeps its place in the interface.

#include <stddef.h>

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

// Called around the start of a UEFI image.
struct BOOT_EXTENSION_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xA33319B5, 0x8EE1, 0x45E0, {0x8C, 0x9F, 0x80, 0x9F, 0x5B, 0x09, 0x02, 0xCC}};

  EFI_STATUS(EFIAPI* BeforeEfiBoot)();
  EFI_STATUS(EFIAPI* AfterEfiBoot)();
};

// What the platform asks for when setup is entered; the boot-manager record names the folder
// below "EFI\" of an operating system's boot manager to start from a fixed disk.
inline constexpr UINTN kBootManagerRecordSize = 201;
inline constexpr UINTN kBootManagerFolderOffset = 2;
struct SETUP_ENTRY_EXTENSION_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x473A2909, 0xED0E, 0x4A61, {0x87, 0x92, 0xDC, 0x33, 0x83, 0xC8, 0xC0, 0x1A}};

  void* Reserved;
  EFI_STATUS(EFIAPI* BeforeSetupScreen)();
  BOOLEAN(EFIAPI* LaunchBootManager)();
  EFI_STATUS(EFIAPI* GetBootManagerRecord)(UINT8* record);
};

// Copies a table into the legacy region (the E and F segments); its GUID also names the
// "Exitflag" variable, which says the tables are not to be copied.
struct LEGACY_REGION_COPY_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x01FA319E, 0xC36C, 0x4F19, {0x9D, 0x9D, 0xD0, 0x29, 0x0D, 0xBE, 0xE9, 0x28}};

  void* Reserved;
  EFI_STATUS(EFIAPI* CopyTable)(const void* table, UINTN alignment, UINTN length, void** address);
};

// Another driver's request for a reset: a non-zero first byte asks for one of the type in the
// second byte.
struct RESET_REQUEST_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x6CECD5BB, 0x28B5, 0x479A, {0x95, 0x32, 0x69, 0x9B, 0x9A, 0x09, 0x12, 0xDE}};

  UINT8 ResetNeeded;
  UINT8 ResetType;
};

// The platform's IDE/AHCI bus driver: its list of drives and its ATA pass-through. A link of
// the list lies 920 bytes into its drive record, which holds the drive's IDENTIFY data from
// byte 35 on.
struct IDE_AHCI_LINK {
  IDE_AHCI_LINK* Next;
};
inline constexpr UINTN kIdeAhciLinkOffset = 920;
inline constexpr UINTN kIdeAhciIdentifyOffset = 35;

#pragma pack(push, 1)
struct ATA_COMMAND_BLOCK {
  UINT8 Reserved0[12];
  UINT8 Features;
  UINT8 Reserved13;
  UINT16 SectorCount;
  UINT8 Reserved16[7];
  UINT8 Command;
  UINT8 Reserved24[25];
};
#pragma pack(pop)
static_assert(sizeof(ATA_COMMAND_BLOCK) == 49);
static_assert(offsetof(ATA_COMMAND_BLOCK, Features) == 12);
static_assert(offsetof(ATA_COMMAND_BLOCK, SectorCount) == 14);
static_assert(offsetof(ATA_COMMAND_BLOCK, Command) == 23);

struct IDE_AHCI_BUS_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xB2FA4764, 0x3B6E, 0x43D3, {0x91, 0xDF, 0x87, 0xD1, 0x5A, 0x3E, 0x56, 0x68}};

  UINT8 Reserved0[88];
  IDE_AHCI_LINK* Devices;
  UINT8 Reserved96[80];
  EFI_STATUS(EFIAPI* AtaPassThrough)(void* device, ATA_COMMAND_BLOCK* command);
};
static_assert(offsetof(IDE_AHCI_BUS_PROTOCOL, Devices) == 88);
static_assert(offsetof(IDE_AHCI_BUS_PROTOCOL, AtaPassThrough) == 176);

// The TPM driver's settings, read as bytes by the setup's defaults.
inline constexpr UINTN kPcrBitmapSettingsSize = 28;
struct PCR_BITMAP_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xBB6CBEFF, 0xE072, 0x40D2, {0xA6, 0xEB, 0xBA, 0xB7, 0x5B, 0xDE, 0x87, 0xE7}};

  UINT8 Settings[kPcrBitmapSettingsSize];
};

// Hashes pieces of data with the algorithm its GUID names.
struct SIGNATURE_HASH_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x5F87BA17, 0x957D, 0x433D, {0x9E, 0x15, 0xC0, 0xE7, 0xC8, 0x79, 0x88, 0x99}};

  void* Reserved0;
  void* Reserved1;
  EFI_STATUS(EFIAPI* Hash)
  (SIGNATURE_HASH_PROTOCOL* self, const EFI_GUID* algorithm, UINTN pieceCount, const UINT8* const* pieces,
   const UINTN* sizes, UINT8* digest);
};
