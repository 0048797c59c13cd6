#pragma once
// The board's IDE/AHCI bus driver: IDE_AHCI_BUS_PROTOCOL with a list of the machine's ATA drives
// and a member that passes a command block to one of them. The drives are those that the
// firmware's ATA pass-through reaches (QEMU's AHCI disks), each IDENTIFYed once at start, and the
// board's simulated lockable drives, whose IDENTIFY data the board composes and keeps current
// with their security state. A simulated drive answers SET FEATURES for software settings
// preservation itself and logs it; every other command to it is aborted.

#include "platform/protocols/platform_extensions.h"
#include "platform/uefi/types.h"

// A drive record as the setup driver reads it: the IDENTIFY data at byte 35 and the list's
// link at byte 920. The bytes around them are the bus driver's and stay zero here.
struct IDE_AHCI_DEVICE_RECORD {
  UINT8 Reserved0[kIdeAhciIdentifyOffset];
  UINT8 Identify[512];
  UINT8 Reserved547[kIdeAhciLinkOffset - kIdeAhciIdentifyOffset - 512];
  IDE_AHCI_LINK Link;
};
static_assert(offsetof(IDE_AHCI_DEVICE_RECORD, Identify) == kIdeAhciIdentifyOffset);
static_assert(offsetof(IDE_AHCI_DEVICE_RECORD, Link) == kIdeAhciLinkOffset);

// IDENTIFY words that the board composes or reports.
namespace ata_identify {
inline constexpr UINTN kModelWord = 27;  // 20 words, two characters each, the first in the high byte
inline constexpr UINTN kModelWords = 20;
inline constexpr UINTN kSataCapabilitiesWord = 76;
inline constexpr UINTN kSataFeaturesSupportedWord = 78;
inline constexpr UINTN kSataFeaturesEnabledWord = 79;
inline constexpr UINTN kCommandSetsWord = 82;
inline constexpr UINTN kSecurityStatusWord = 128;
inline constexpr UINT16 kSoftwareSettingsPreservation = 1 << 6;  // words 78 and 79
inline constexpr UINT16 kSecurityFeatureSet = 1 << 1;            // word 82
inline constexpr UINT16 kSataGen1To3 = 0x000E;                   // word 76
}  // namespace ata_identify

namespace ata_command {
inline constexpr UINT8 kIdentifyDevice = 0xEC;
inline constexpr UINT8 kSetFeatures = 0xEF;
inline constexpr UINT8 kEnableSataFeature = 0x10;
inline constexpr UINT8 kDisableSataFeature = 0x90;
inline constexpr UINT16 kSoftwareSettingsPreservationFeature = 6;
}  // namespace ata_command

// Reads the word of a record's IDENTIFY data.
UINT16 IdentifyWordOf(const IDE_AHCI_DEVICE_RECORD& record, UINTN word);

// Builds the list from every ATA pass-through and every installed lockable drive, logs each
// drive, and installs the protocol on a handle of its own. EFI_NOT_FOUND when there is no drive.
EFI_STATUS InstallIdeAhciBus(void (*log)(const char* line));
