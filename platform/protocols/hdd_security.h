#pragma once
// The platform's disk-security driver: one HDD_DRIVE_SECURITY_PROTOCOL on every drive with
// the ATA security feature set, and HDD_SECURITY_PROTOCOL, whose arrival says that the drives
// have been found. The setup engine lists the drives, unlocks them at power-on and sets or
// clears their passwords. Passwords travel as 32-byte zero-padded ASCII.

#include <cstddef>

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

// Bits of the ATA security status word (IDENTIFY word 128).
namespace ata_security {
inline constexpr UINT16 kSupported = 0x0001;
inline constexpr UINT16 kEnabled = 0x0002;
inline constexpr UINT16 kLocked = 0x0004;
inline constexpr UINT16 kFrozen = 0x0008;
inline constexpr UINT16 kAttemptsExpired = 0x0010;
}  // namespace ata_security

// Bits of the password flags of the board's driver.
namespace drive_password_flag {
// The master password may be used (the drive's master password capability is "high").
inline constexpr UINT32 kMasterUsable = 1u << 16;
// A user password is installed.
inline constexpr UINT32 kUserInstalled = 1u << 17;
}  // namespace drive_password_flag

enum class DrivePasswordType : UINT16 { User = 0, Master = 1 };

inline constexpr UINTN kDrivePasswordBytes = 32;

// Where the drive's model text is found in the driver's device data, by bus type.
namespace drive_bus {
inline constexpr UINT32 kAhci = 0;
inline constexpr UINT32 kIde = 1;
inline constexpr UINT32 kNvme = 2;
inline constexpr UINTN kAhciRecordOffset = 0x2A0;
inline constexpr UINTN kIdeRecordOffset = 0x228;
inline constexpr UINTN kNvmeControllerOffset = 0x28;
inline constexpr UINTN kNvmeRecordOffset = 0x178;
// In the record: the address of the UCS-2 model text, at least 40 characters.
inline constexpr UINTN kModelTextOffset = 8;
inline constexpr UINTN kModelTextChars = 40;
}  // namespace drive_bus

struct HDD_DRIVE_SECURITY_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xF4F63529, 0x281E, 0x4040, {0xA3, 0x13, 0xC1, 0xD6, 0x76, 0x63, 0x84, 0xBE}};

  EFI_STATUS(EFIAPI* GetSecurityStatus)(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT16* status);
  EFI_STATUS(EFIAPI* SetPassword)
  (HDD_DRIVE_SECURITY_PROTOCOL* self, UINT16 type, const UINT8* password, UINTN reserved);
  EFI_STATUS(EFIAPI* Unlock)(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT16 type, const UINT8* password);
  EFI_STATUS(EFIAPI* DisablePassword)(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT16 type, const UINT8* password);
  EFI_STATUS(EFIAPI* FreezeLock)(HDD_DRIVE_SECURITY_PROTOCOL* self);
  // Erases the drive with its password; the engine never calls it.
  EFI_STATUS(EFIAPI* SecureErase)(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT16 type, const UINT8* password);
  EFI_STATUS(EFIAPI* GetPasswordFlags)(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT32* flags);
  void* DeviceData;
  UINT32 BusType;
  UINT32 Reserved;
  // Filled by the setup engine: the addresses of its drive count (UINT16) and drive records.
  void* EngineDriveCount;
  void* EngineDriveList;
};
static_assert(offsetof(HDD_DRIVE_SECURITY_PROTOCOL, SetPassword) == 8);
static_assert(offsetof(HDD_DRIVE_SECURITY_PROTOCOL, Unlock) == 16);
static_assert(offsetof(HDD_DRIVE_SECURITY_PROTOCOL, DisablePassword) == 24);
static_assert(offsetof(HDD_DRIVE_SECURITY_PROTOCOL, FreezeLock) == 32);
static_assert(offsetof(HDD_DRIVE_SECURITY_PROTOCOL, GetPasswordFlags) == 48);
static_assert(offsetof(HDD_DRIVE_SECURITY_PROTOCOL, DeviceData) == 56);
static_assert(offsetof(HDD_DRIVE_SECURITY_PROTOCOL, BusType) == 64);
static_assert(offsetof(HDD_DRIVE_SECURITY_PROTOCOL, EngineDriveCount) == 72);
static_assert(offsetof(HDD_DRIVE_SECURITY_PROTOCOL, EngineDriveList) == 80);

// Installed once the disk-security driver has set up its drives.
struct HDD_SECURITY_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xAD77AE29, 0x4C20, 0x4FDD, {0x85, 0x04, 0x81, 0x76, 0x61, 0x9B, 0x67, 0x6A}};

  UINT32 Revision;
  UINT32 DriveCount;
};
