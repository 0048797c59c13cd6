#pragma once
// The board's read-out protocols: clocks, sensors, memory slots, the chipset's SATA route and
// a platform register. Other drivers install them; the setup front end turns their readings
// into display texts. Unless said otherwise a member takes no interface argument.

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

// No members: the interface itself is the record.
struct CPU_CLOCK_INFO_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xC95F8BD2, 0x6C07, 0x488D, {0x95, 0xD3, 0x60, 0x35, 0x97, 0xAC, 0xFA, 0xBF}};

  UINT32 CpuClockMhz;
  UINT32 ReferenceClockTenthsMhz;
  UINT32 CpuRatioThousandths;
  UINT32 MemoryClockMhz;
  UINT32 MemorySizeMb;
};
static_assert(sizeof(CPU_CLOCK_INFO_PROTOCOL) == 20);

// Sensor ids are the hardware-monitor driver's own.
struct HWM_SENSOR_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x4F52A445, 0x7682, 0x45AB, {0xCE, 0xB2, 0x15, 0x2E, 0x0C, 0x2D, 0xB4, 0xE6}};

  INT32(EFIAPI* GetTemperature)(UINT32 sensor);  // tenths of a degree C
  INT32(EFIAPI* GetVoltage)(UINT32 sensor);      // mV
  INT32(EFIAPI* GetFanSpeed)(UINT32 sensor);     // RPM
};

namespace hwm_sensor {
inline constexpr UINT32 kNoFan = 0;
inline constexpr UINT32 kCpuTemperature = 2349;
inline constexpr UINT32 kBoardTemperature = 2351;
inline constexpr UINT32 kCpuFan = 2353;
inline constexpr UINT32 kChassisFan1 = 2355;
inline constexpr UINT32 kChassisFan2 = 2357;
inline constexpr UINT32 kCpuCoreVoltage = 2359;
inline constexpr UINT32 kRail3V3 = 2361;
inline constexpr UINT32 kRail5V = 2363;
inline constexpr UINT32 kRail12V = 2365;
}  // namespace hwm_sensor

// One voltage read-out; the memory voltage's protocol is one of them. Each voltage has its own
// GUID (kVoltageReadoutGuids); all share this shape.
struct VOLTAGE_READOUT_PROTOCOL {
  EFI_STATUS(EFIAPI* GetValue)(UINT64* millivolts);
};

struct BOARD_SENSOR_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x6895BF48, 0x92A7, 0x4AAE, {0xBD, 0xC8, 0x7E, 0x8B, 0x12, 0x31, 0xC4, 0xFF}};

  EFI_STATUS(EFIAPI* GetValue)(UINT64* millivolts);  // the memory voltage
};

// The voltage read-outs beside the overclocking questions, one protocol each, in the order of
// those questions.
inline constexpr EFI_GUID kVoltageReadoutGuids[] = {
    {0x2AE82C66, 0x56F0, 0x47CC, {0xAC, 0x88, 0x64, 0x13, 0xDF, 0x3D, 0x2B, 0x13}},
    {0x6AFC9097, 0x9A43, 0x4BDC, {0x80, 0xBF, 0x48, 0x71, 0x67, 0x96, 0x7D, 0xB8}},
    BOARD_SENSOR_PROTOCOL::kGuid,
    {0xD9E31335, 0x3EAE, 0x43A0, {0x92, 0x7D, 0x35, 0x3E, 0x73, 0x0E, 0x9C, 0x02}},
    {0x7A820971, 0x026C, 0x4413, {0x85, 0x09, 0xD1, 0x28, 0x27, 0x4A, 0x2B, 0x7B}},
    {0x100B7135, 0x7E0D, 0x4F78, {0xA0, 0x11, 0x5C, 0xBD, 0x68, 0x39, 0xE9, 0x2A}},
    {0x9655D846, 0x8F47, 0x4C1C, {0xBC, 0x18, 0x97, 0xC1, 0x83, 0x73, 0x93, 0xAE}},
    {0xBA096440, 0x09FB, 0x4703, {0xA9, 0xFB, 0x10, 0xEF, 0x9C, 0xA4, 0x07, 0x78}},
    {0xB5C460EC, 0xF065, 0x4B46, {0xA4, 0x6C, 0x57, 0xA5, 0x79, 0xB0, 0xBD, 0xA3}},
};

struct BOARD_INFO_RECORD {
  UINT8 Reserved[16];
  const CHAR8* ProcessorName;
};
static_assert(offsetof(BOARD_INFO_RECORD, ProcessorName) == 16);

struct BOARD_INFO_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xF109F361, 0x370C, 0x4D9C, {0xB1, 0xAB, 0x7C, 0xA2, 0xD4, 0xC8, 0xB3, 0xFF}};

  EFI_STATUS(EFIAPI* GetRecord)(BOARD_INFO_PROTOCOL* self, UINTN index, BOARD_INFO_RECORD** record);
};

struct MEMORY_SLOT_INFO {
  CHAR16 Description[52];
  UINT64 SizeMb;
  UINT64 SpeedMhz;
};
static_assert(sizeof(MEMORY_SLOT_INFO) == 120);
static_assert(offsetof(MEMORY_SLOT_INFO, SizeMb) == 104);

struct MEMORY_SLOT_INFO_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x2B1A35EE, 0xE799, 0x40B4, {0xA7, 0xBB, 0xB3, 0xEA, 0x35, 0x35, 0xD1, 0xC7}};

  // An error means the slot is empty.
  EFI_STATUS(EFIAPI* GetSlot)(UINT8 slot, MEMORY_SLOT_INFO* info);
};

// The chipset's record: which bridge leads to it and its PCI id. Packed: the id is unaligned.
#pragma pack(push, 1)
struct CHIPSET_SATA_RECORD {
  UINT8 Reserved[0x1C];
  UINT8 BridgeIndex;  // 0xFF: no chipset behind a bridge
  UINT8 Reserved2[8];
  UINT32 ChipsetId;  // vendor in the low half, device in the high half
};
#pragma pack(pop)
static_assert(offsetof(CHIPSET_SATA_RECORD, BridgeIndex) == 0x1C);
static_assert(offsetof(CHIPSET_SATA_RECORD, ChipsetId) == 0x25);

// No members: the record pointer sits at byte 0x18 of the interface.
struct CHIPSET_SATA_INFO_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xDB4A79AC, 0x5BBB, 0x4625, {0xA6, 0x9E, 0xFE, 0xBF, 0x9D, 0x6D, 0x95, 0xEB}};

  UINT8 Reserved[0x18];
  const CHIPSET_SATA_RECORD* Record;
};
static_assert(offsetof(CHIPSET_SATA_INFO_PROTOCOL, Record) == 0x18);

struct PLATFORM_REGISTER_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x9851740C, 0x22E0, 0x440D, {0x90, 0x90, 0xEF, 0x2D, 0x71, 0xC2, 0x51, 0xC9}};

  EFI_STATUS(EFIAPI* Write)(PLATFORM_REGISTER_PROTOCOL* self, UINT16 reg, UINT8 value);
  EFI_STATUS(EFIAPI* Read)(PLATFORM_REGISTER_PROTOCOL* self, UINT16 reg, UINT8* value);
};

// The register whose low nibble names the memory controller's kind.
inline constexpr UINT16 kPlatformKindRegister = 0x83B0;

// The board's memory profiles, which the dashboard offers.
struct BOARD_CALLBACK_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x20E28787, 0xDF32, 0x4BDA, {0xB7, 0xE7, 0xCB, 0xBD, 0xA3, 0x37, 0x1E, 0xF8}};

  // Whether the board offers memory profiles at all (0 none, 1 offered).
  EFI_STATUS(EFIAPI* GetState)(BOARD_CALLBACK_PROTOCOL* self, UINT8* state);
  // The profile in use (0 = none) and how many there are.
  EFI_STATUS(EFIAPI* GetCurrentProfile)(BOARD_CALLBACK_PROTOCOL* self, UINT8* profile, UINT8* count);
  // A profile's name, a pool string the caller frees.
  EFI_STATUS(EFIAPI* GetProfileName)(BOARD_CALLBACK_PROTOCOL* self, UINT8 profile, CHAR16** name);
  EFI_STATUS(EFIAPI* SelectProfile)(BOARD_CALLBACK_PROTOCOL* self, UINT8 profile);
};
