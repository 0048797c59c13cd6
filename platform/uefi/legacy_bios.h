#pragma once
// EFI_LEGACY_BIOS_PROTOCOL and the BBS records it shares (Compatibility Support Module
// specification 0.98, and BIOS Boot Specification 1.01 for the priorities). Both records are
// packed: the module's 16-bit code reads them as they lie.

#include <stddef.h>

#include "platform/uefi/device_path.h"
#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

#pragma pack(push, 1)

struct BBS_TABLE {
  UINT16 BootPriority;
  UINT32 Bus;
  UINT32 Device;
  UINT32 Function;
  UINT8 Class;
  UINT8 SubClass;
  UINT16 MfgStringOffset;
  UINT16 MfgStringSegment;
  UINT16 DeviceType;
  UINT16 StatusFlags;
  UINT16 BootHandlerOffset;
  UINT16 BootHandlerSegment;
  UINT16 DescStringOffset;
  UINT16 DescStringSegment;
  UINT32 InitPerReserved;
  UINT32 AdditionalIrq13Handler;
  UINT32 AdditionalIrq18Handler;
  UINT32 AdditionalIrq19Handler;
  UINT32 AdditionalIrq40Handler;
  UINT8 AssignedDriveNumber;
  UINT32 AdditionalIrq41Handler;
  UINT32 AdditionalIrq46Handler;
  // The two vendor words, which this platform fills with the device's EFI handle.
  UINT32 IBV1;
  UINT32 IBV2;

  EFI_HANDLE DeviceHandle() const {
    return reinterpret_cast<EFI_HANDLE>(static_cast<UINTN>((UINT64{IBV2} << 32) | IBV1));
  }
};
static_assert(sizeof(BBS_TABLE) == 69);
static_assert(offsetof(BBS_TABLE, DeviceType) == 20);
static_assert(offsetof(BBS_TABLE, DescStringOffset) == 28);
static_assert(offsetof(BBS_TABLE, AssignedDriveNumber) == 52);
static_assert(offsetof(BBS_TABLE, IBV1) == 61);

struct HDD_INFO {
  UINT16 Status;
  UINT32 Bus;
  UINT32 Device;
  UINT32 Function;
  UINT16 CommandBaseAddress;
  UINT16 ControlBaseAddress;
  UINT16 BusMasterAddress;
  UINT8 HddIrq;
  UINT16 IdentifyDrive[2][256];  // master, slave
};
static_assert(sizeof(HDD_INFO) == 1045);
static_assert(offsetof(HDD_INFO, IdentifyDrive) == 21);

// The BBS device-path node (type 5, subtype 1) that names a legacy boot option's class.
struct BBS_BBS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 DeviceType;
  UINT16 StatusFlag;
  // A NUL-terminated 8-bit description follows.
};
static_assert(sizeof(BBS_BBS_DEVICE_PATH) == 8);

#pragma pack(pop)

namespace bbs {
inline constexpr UINT8 kBbsSubType = 1;

inline constexpr UINT16 kTypeFloppy = 1;
inline constexpr UINT16 kTypeHardDisk = 2;
inline constexpr UINT16 kTypeCdRom = 3;
inline constexpr UINT16 kTypeUsb = 5;
inline constexpr UINT16 kTypeEmbeddedNetwork = 6;
inline constexpr UINT16 kTypeBev = 0x80;

inline constexpr UINT16 kDoNotBoot = 0xFFFC;
inline constexpr UINT16 kLowestPriority = 0xFFFD;
inline constexpr UINT16 kUnprioritized = 0xFFFE;
inline constexpr UINT16 kIgnoreEntry = 0xFFFF;
}  // namespace bbs

struct EFI_LEGACY_BIOS_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xDB9A1E3D, 0x45CB, 0x4ABB, {0x85, 0x3B, 0xE5, 0x38, 0x7F, 0xDB, 0x2E, 0x2D}};

  // The members the engine calls are typed; the others keep their places.
  void* Int86;
  void* FarCall86;
  void* CheckPciRom;
  void* InstallPciRom;
  EFI_STATUS(EFIAPI* LegacyBoot)
  (EFI_LEGACY_BIOS_PROTOCOL* self, BBS_BBS_DEVICE_PATH* bootOption, UINT32 loadOptionsSize, void* loadOptions);
  void* UpdateKeyboardLedStatus;
  EFI_STATUS(EFIAPI* GetBbsInfo)
  (EFI_LEGACY_BIOS_PROTOCOL* self, UINT16* hddCount, HDD_INFO** hddInfo, UINT16* bbsCount, BBS_TABLE** bbsTable);
  void* ShadowAllLegacyOproms;
  void* PrepareToBootEfi;
  void* GetLegacyRegion;
  void* CopyLegacyRegion;
  void* BootUnconventionalDevice;
};
static_assert(offsetof(EFI_LEGACY_BIOS_PROTOCOL, LegacyBoot) == 32);
static_assert(offsetof(EFI_LEGACY_BIOS_PROTOCOL, GetBbsInfo) == 48);
