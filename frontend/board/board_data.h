#pragma once
// The board's live data as display texts: readings of the platform's clock, sensor and
// memory-slot protocols, the dashboard's mode selector and the overclocking read-outs. The
// dashboard and the Advanced Mode panels reach all of it through gBoardDataProvider. A missing
// platform protocol is never an error: readings give 0 and texts "N/A", a blank or nothing.
// Every text returned through a pointer is a new pool string the caller frees with
// FreePoolAndClear, except the storage lines of GetPlatformDataRecord, which stay the board
// data's.

#include "platform/protocols/board_info.h"
#include "platform/uefi/types.h"

// A provider text holds at most 80 characters.
inline constexpr UINTN kBoardTextChars = 81;

// Colour escapes of the toolkit's text labels.
inline constexpr CHAR16 kLabelColour[] = u"\x1b[;37;m";
inline constexpr CHAR16 kValueColour[] = u"\x1b[;45;m";
inline constexpr CHAR16 kWarningColour[] = u"\x1b[;42;m";

// The readings of ReadHardwareMonitorValue.
namespace board_reading {
inline constexpr INT32 kCpuClock = 0;          // MHz
inline constexpr INT32 kReferenceClock = 1;    // tenths of MHz
inline constexpr INT32 kCpuRatio = 2;          // thousandths
inline constexpr INT32 kCpuCoreVoltage = 3;    // mV
inline constexpr INT32 kCpuTemperature = 4;    // degrees C
inline constexpr INT32 kBoardTemperature = 5;  // degrees C
inline constexpr INT32 kMemoryClock = 7;       // MHz
inline constexpr INT32 kMemoryVoltage = 8;     // mV
inline constexpr INT32 kMemorySize = 10;       // MB
inline constexpr INT32 kRail12V = 11;          // mV
inline constexpr INT32 kRail5V = 12;
inline constexpr INT32 kRail3V3 = 13;
inline constexpr INT32 kCpuFan = 14;  // RPM
inline constexpr INT32 kChassisFan1 = 15;
inline constexpr INT32 kChassisFan2 = 16;
inline constexpr INT32 kFirstEmptyFanPosition = 17;  // 17 to 19: fan positions without a fan
inline constexpr INT32 kEmptyFanPosition = 19;
}  // namespace board_reading

// The items of FillMainInfoStrings.
namespace board_item {
inline constexpr INT32 kBoardAndVersion = 0;
inline constexpr INT32 kProcessorName = 1;
inline constexpr INT32 kCpuClock = 2;
inline constexpr INT32 kReferenceClock = 3;
inline constexpr INT32 kCpuRatio = 4;
inline constexpr INT32 kCpuCoreVoltage = 5;
inline constexpr INT32 kCpuTemperature = 6;
inline constexpr INT32 kBoardTemperature = 7;
inline constexpr INT32 kMemorySummary = 8;
inline constexpr INT32 kMemoryClock = 9;
inline constexpr INT32 kMemoryVoltage = 10;
inline constexpr INT32 kNoVoltage = 11;
inline constexpr INT32 kMemorySize = 12;
inline constexpr INT32 kRail3V3 = 13;
inline constexpr INT32 kRail5V = 14;
inline constexpr INT32 kRail12V = 15;
inline constexpr INT32 kCpuFan = 16;
inline constexpr INT32 kChassisFan1 = 17;
inline constexpr INT32 kChassisFan2 = 18;
inline constexpr INT32 kEmptyFanPosition = 21;
}  // namespace board_item

struct BoardDataProvider {
  UINT64 AdvancedPanelCountA;
  UINT64 AdvancedPanelCountB;
  UINT64 AdvancedPanelCountC;
  EFI_STATUS (*ReadHardwareMonitorValue)(INT32 index, UINT64* value);
  UINT64 FanCount;
  UINT64 DimmSlotCount;
  EFI_STATUS (*GetMemorySlotInfo)(UINT8 slot, CHAR16** text);
  EFI_STATUS (*FillMainInfoStrings)(INT32 item, CHAR16** text, UINT64* value);
  UINT64 InfoPanelCount;
  EFI_STATUS (*GetBoardSetupByte)(UINT8* mode, UINT8* count);
  EFI_STATUS (*SetBoardSetupByte)(UINT8 mode);
  UINT64 StorageLineCount;
  EFI_STATUS (*GetPlatformDataRecord)(UINT8 line, CHAR16** text);
  UINT64 ToolButtonPresent;
  BOOLEAN (*ToolButtonQuery)();
  UINT64 (*ToolButtonAction)();
  BOOLEAN (*GetOcReadoutKind)(UINT16 questionId, UINT8* kind);
  EFI_STATUS (*GetOcReadoutText)(UINT16 questionId, UINT8 column, CHAR16** text);
};

extern BoardDataProvider gBoardDataProvider;
// Located by InitBoardData; NULL when the board offers no memory profiles.
extern BOARD_CALLBACK_PROTOCOL* gBoardCallback;

// Runs when the setup pages are entered: fan curves, storage lines, the clock readings.
void InitBoardData();

EFI_STATUS ReadHardwareMonitorValue(INT32 index, UINT64* value);
// Keeps a text already in the slot (the caller's cache).
EFI_STATUS GetMemorySlotInfo(UINT8 slot, CHAR16** text);
EFI_STATUS FillMainInfoStrings(INT32 item, CHAR16** text, UINT64* value);

// The mode selector: three presets (0-2) and custom (3), a byte of "Setup".
inline constexpr UINTN kModeSelectorByte = 439;
inline constexpr UINT8 kModeCount = 4;
inline constexpr UINT8 kCustomMode = 3;
EFI_STATUS GetBoardSetupByte(UINT8* mode, UINT8* count);
EFI_STATUS SetBoardSetupByte(UINT8 mode);
// The overclocking settings follow the mode, and a change made on the overclocking page makes
// the mode custom.
void UpdateOcSettingsByte(UINT8 mode);
void SnapshotOcSettings();
void DetectCustomOcSettings();

// Platform register 0x83B0: bits 0-3 name the memory controller's kind, bit 7 is the board's.
// Outputs stay as they are when the register protocol is missing.
EFI_STATUS ReadPlatformRegisterByte(UINT8* low, UINT8* bit7);
BOOLEAN IsCpuFamily17hModel08h();
// True when byte 440 of the cached "Setup" is 0.
BOOLEAN IsSetupFlagClear();

// The memory controller's kinds.
namespace platform_kind {
inline constexpr UINT8 kFamily15h = 1;
inline constexpr UINT8 kFamily17hA = 2;
inline constexpr UINT8 kFamily17hB = 3;
}  // namespace platform_kind

// Shared with the overclocking read-outs and the storage lines.
EFI_STATUS NewBoardText(CHAR16** text);
