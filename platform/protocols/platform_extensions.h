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

// Where in the settings setup finds what it copies; the bytes between are the driver's own.
namespace pcr_settings {
inline constexpr UINTN kDeviceType = 3;
inline constexpr UINTN kFamily = 4;
inline constexpr UINTN kPpiVersion = 8;
inline constexpr UINTN kPendingOperation = 9;
inline constexpr UINTN kPlatformHierarchy = 10;
inline constexpr UINTN kStorageHierarchy = 11;
inline constexpr UINTN kEndorsementHierarchy = 12;
inline constexpr UINTN kInterfaceType = 13;
inline constexpr UINTN kUefiSpecVersion = 14;
inline constexpr UINTN kBlockSid = 19;
inline constexpr UINTN kClearConfirm = 23;
// A u32 of pcr_bank bits: the banks the TPM offers.
inline constexpr UINTN kOfferedBanks = 24;
}  // namespace pcr_settings
static_assert(pcr_settings::kOfferedBanks + sizeof(UINT32) == kPcrBitmapSettingsSize);

// PCR banks, one bit each, in the settings' offered banks and in "PCRBitmap" byte 0.
namespace pcr_bank {
inline constexpr UINT8 kSha1 = 0x01;
inline constexpr UINT8 kSha256 = 0x02;
inline constexpr UINT8 kSha384 = 0x04;
inline constexpr UINT8 kSha512 = 0x08;
inline constexpr UINT8 kSm3 = 0x10;
}  // namespace pcr_bank

// Hashes pieces of data with the algorithm its GUID names.
inline constexpr EFI_GUID kSha256HashAlgorithmGuid = {
    0x51AA59DE, 0xFDF2, 0x4EA3, {0xBC, 0x63, 0x87, 0x5F, 0xB7, 0x84, 0x2E, 0xE9}};
struct SIGNATURE_HASH_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x5F87BA17, 0x957D, 0x433D, {0x9E, 0x15, 0xC0, 0xE7, 0xC8, 0x79, 0x88, 0x99}};

  void* Reserved0;
  void* Reserved1;
  EFI_STATUS(EFIAPI* Hash)
  (SIGNATURE_HASH_PROTOCOL* self, const EFI_GUID* algorithm, UINTN pieceCount, const UINT8* const* pieces,
   const UINTN* sizes, UINT8* digest);
};

// Another driver's protocol, called in place of a launch on the single-boot flow ("BootFlow" 7).
struct SPECIAL_BOOT_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x30CB7768, 0xECDE, 0x445A, {0xBA, 0xAC, 0x66, 0x54, 0x45, 0x09, 0x55, 0x22}};

  EFI_STATUS(EFIAPI* Boot)();
};

// A platform driver's addition to the POST hot keys, polled with the setup driver's own.
struct POST_HOTKEY_EXTENSION_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xC7D5F90C, 0x142D, 0x4378, {0x9C, 0xEA, 0x50, 0x99, 0x9C, 0x88, 0x39, 0x13}};

  EFI_STATUS(EFIAPI* CheckHotKeys)(UINTN reserved);
};

// The boot flow that the power-on flow reads from "BootFlow" (u32, boot-service access only),
// and "CMOSfailflag" (2 bytes), whose byte 1 says that the platform's settings were lost.
inline constexpr EFI_GUID kBootFlowVariableGuid = {
    0xEF152FB4, 0x7B2F, 0x427D, {0xBD, 0xB4, 0x7E, 0x0A, 0x05, 0x82, 0x6E, 0x64}};
inline constexpr EFI_GUID kCmosFailFlagVariableGuid = {
    0xC89DC9C7, 0x5105, 0x472C, {0xA7, 0x43, 0xB1, 0x62, 0x1E, 0x14, 0x2B, 0x41}};
inline constexpr UINT32 kSpecialBootFlow = 7;

// Other drivers' say in the power-on flow: a platform-state driver and a setup-request driver
// may ask for interactive setup (after a failed memory or CMOS check, say). Only the members
// and bytes the setup driver uses are fixed; the rest of their interfaces are those drivers' own.
struct POST_PLATFORM_STATE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x3EBBF3E6, 0x455B, 0x4526, {0x86, 0x45, 0xAE, 0x5D, 0xF3, 0x27, 0xFB, 0xCD}};
  UINT8 State;
  UINT8 SetupRequested;
  UINT8 RecoveryRequested;
  UINT8 Reserved[5];
  void* Reserved1;
  void* Reserved2;
  void* Reserved3;
  void(EFIAPI* Prepare)();
};
static_assert(offsetof(POST_PLATFORM_STATE_PROTOCOL, SetupRequested) == 1);
static_assert(offsetof(POST_PLATFORM_STATE_PROTOCOL, Prepare) == 4 * sizeof(void*));

struct POST_SETUP_REQUEST_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xE9B69347, 0x0A01, 0x43BE, {0x99, 0xC1, 0x85, 0xC0, 0xE1, 0x46, 0xD4, 0xE0}};
  EFI_STATUS(EFIAPI* Applies)(POST_PLATFORM_STATE_PROTOCOL* state);
  EFI_STATUS(EFIAPI* AskForSetup)(UINT8* enter);
};

// The value that AskForSetup answers for "enter setup".
inline constexpr EFI_STATUS kSetupRequestEnter = EFI_STATUS{0x88000001};
