#pragma once
// The board TPM driver's part in setup: PCR_BITMAP_PROTOCOL, whose bytes are the TPM's settings
// as the driver would have them by default, and the "PCRBitmap" variable, whose byte 0 holds the
// PCR banks the TPM measures into. Loading the defaults in setup copies both into "Setup"; the
// banks chosen there (bytes 28 to 32, each 0 or its bank's bit) become the banks measured into at
// the next start.

#include <stddef.h>

#include "platform/protocols/platform_extensions.h"
#include "platform/uefi/system_table.h"
#include "platform/uefi/types.h"

inline constexpr EFI_GUID kPcrBitmapVariableGuid = {
    0x70FFF0FF, 0xA543, 0x45B9, {0x8B, 0xE3, 0x1B, 0xDB, 0x90, 0x41, 0x20, 0x80}};
inline constexpr const CHAR16* kPcrBitmapVariableName = u"PCRBitmap";
inline constexpr UINT32 kPcrBitmapAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

// The protocol's bytes as this driver lays them out; setup reads only the members named here.
#pragma pack(push, 1)
struct BoardTpmSettings {
  UINT8 reserved0[3];
  UINT8 deviceType;  // 0 discrete, 1 firmware TPM
  UINT8 family;      // 1 TPM 1.2, 2 TPM 2.0
  UINT8 reserved5[3];
  UINT8 ppiVersion;        // physical presence interface: 0 version 1.2, 1 version 1.3
  UINT8 pendingOperation;  // 0 none, 1 clear at the next start
  UINT8 platformHierarchy;
  UINT8 storageHierarchy;
  UINT8 endorsementHierarchy;
  UINT8 interfaceType;    // 0 FIFO, 1 command response buffer
  UINT8 uefiSpecVersion;  // 1 TCG 1.2, 2 TCG 2
  UINT8 reserved15[4];
  UINT8 blockSid;
  UINT8 reserved20[3];
  UINT8 clearConfirm;
  UINT32 offeredBanks;  // pcr_bank bits
};
#pragma pack(pop)
static_assert(sizeof(BoardTpmSettings) == kPcrBitmapSettingsSize);
static_assert(offsetof(BoardTpmSettings, deviceType) == pcr_settings::kDeviceType);
static_assert(offsetof(BoardTpmSettings, family) == pcr_settings::kFamily);
static_assert(offsetof(BoardTpmSettings, ppiVersion) == pcr_settings::kPpiVersion);
static_assert(offsetof(BoardTpmSettings, pendingOperation) == pcr_settings::kPendingOperation);
static_assert(offsetof(BoardTpmSettings, platformHierarchy) == pcr_settings::kPlatformHierarchy);
static_assert(offsetof(BoardTpmSettings, storageHierarchy) == pcr_settings::kStorageHierarchy);
static_assert(offsetof(BoardTpmSettings, endorsementHierarchy) == pcr_settings::kEndorsementHierarchy);
static_assert(offsetof(BoardTpmSettings, interfaceType) == pcr_settings::kInterfaceType);
static_assert(offsetof(BoardTpmSettings, uefiSpecVersion) == pcr_settings::kUefiSpecVersion);
static_assert(offsetof(BoardTpmSettings, blockSid) == pcr_settings::kBlockSid);
static_assert(offsetof(BoardTpmSettings, clearConfirm) == pcr_settings::kClearConfirm);
static_assert(offsetof(BoardTpmSettings, offeredBanks) == pcr_settings::kOfferedBanks);

// The board's TPM: a firmware TPM 2.0 behind a command response buffer, its three hierarchies
// on, SHA-1, SHA-256 and SHA-384 offered, and SHA-256 measured into until the user chooses.
inline constexpr BoardTpmSettings kBoardTpmSettings = {
    .deviceType = 1,
    .family = 2,
    .ppiVersion = 1,
    .pendingOperation = 0,
    .platformHierarchy = 1,
    .storageHierarchy = 1,
    .endorsementHierarchy = 1,
    .interfaceType = 1,
    .uefiSpecVersion = 2,
    .blockSid = 0,
    .clearConfirm = 1,
    .offeredBanks = pcr_bank::kSha1 | pcr_bank::kSha256 | pcr_bank::kSha384,
};
inline constexpr UINT8 kBoardTpmDefaultBanks = pcr_bank::kSha256;

// The banks that "Setup" chooses, as pcr_bank bits (0 when it cannot be read).
UINT8 SetupPcrBankChoice();

// Installs the protocol and settles the banks measured into: those chosen in "Setup" that the
// TPM offers, else the ones "PCRBitmap" already names that it offers, else the default banks.
// "PCRBitmap" byte 0 is written when it differs; the log says which banks are measured into.
EFI_STATUS InstallPcrBitmap(void (*log)(const char* line));
