#pragma once
// The fans' curves: for each of the three fans a PWM and a DC table built from the fan
// settings ("Aerix", per fan) and the board's preset curves ("AerixConfig"), and the active
// curve of each fan, which the platform's fan driver reads through FAN_DATA_PROTOCOL.
// Changes go to the value cache; they reach NVRAM only when setup saves.

#include "platform/protocols/fan_data.h"
#include "platform/protocols/setup_variables.h"
#include "platform/uefi/types.h"

inline constexpr UINTN kFanCount = 3;
inline constexpr UINTN kFanTableCount = 2 * kFanCount;

// The fan-speed readings that name the fans.
namespace fan_reading {
inline constexpr UINT32 kCpuFan = 14;
inline constexpr UINT32 kChassisFan1 = 15;
inline constexpr UINT32 kChassisFan2 = 16;
}  // namespace fan_reading

// One fan's bytes of "Aerix".
namespace aerix {
inline constexpr UINTN kBytesPerFan = 18;
inline constexpr UINTN kTableMode = 0;
inline constexpr UINTN kProfile = 1;
inline constexpr UINTN kLowSpeedLimit = 4;
inline constexpr UINTN kManualT4 = 5;
inline constexpr UINTN kManualD4 = 6;
inline constexpr UINTN kManualT3 = 7;   // PWM; DC at +1
inline constexpr UINTN kManualD3 = 9;   // PWM; DC at +1
inline constexpr UINTN kManualT2 = 11;  // PWM; DC at +1
inline constexpr UINTN kManualD2 = 13;  // PWM; DC at +1
inline constexpr UINTN kFanOff = 15;
inline constexpr UINTN kUsedPerFan = 16;
// Table modes.
inline constexpr UINT8 kModeFullSpeed = 0;
inline constexpr UINT8 kModeDc = 2;
inline constexpr UINT8 kModePwm = 3;
}  // namespace aerix

// "AerixConfig": the Standard curve of table t at 9t, then temperature offsets.
namespace aerix_config {
inline constexpr UINTN kCurveBytes = 9;
inline constexpr UINTN kTurboPwm = 54;
inline constexpr UINTN kTurboDc = 59;
inline constexpr UINTN kSilentPwm = 64;
inline constexpr UINTN kSilentDc = 69;
inline constexpr UINTN kUsed = 74;
}  // namespace aerix_config

inline constexpr UINT32 kManualHighestTemperature = 75;
inline constexpr UINT32 kDefaultPwmMinimumDuty = 51;
inline constexpr UINT32 kDefaultDcMinimumDuty = 153;

// Tables 2k (PWM) and 2k + 1 (DC) belong to fan k.
extern FAN_CURVE gFanTables[kFanTableCount];
// The interface of FAN_DATA_PROTOCOL.
extern FAN_CURVE gActiveFanCurves[kFanCount];

// Puts the tables back as they are before any load.
void ResetFanTables();

// Rebuilds the tables and active curves from the variables and installs FAN_DATA_PROTOCOL
// (again, on a new handle, each time).
void LoadFanCalibration();

// Makes a hand-drawn curve's temperatures valid: the first at lowest, the points at least 5
// degrees apart, the last at 75 or below.
void ClampFanCurvePoints(UINT32 temperatures[5], UINT8 lowest);

// Makes the fan's PWM (fan_type::kPwm) or DC (fan_type::kDc) table its active curve and
// switches the fan's drive.
void SelectFanCurveTable(UINT32 readingIndex, UINT32 type);

// Stores a profile, or a manual curve (T1..T5 then D1..D5), for the fan into "Aerix" and the
// records, and programs the chip.
void ApplyFanProfile(UINT32 readingIndex, UINT32 profile, const UINT32 curve[10], UINT32 type, UINT8 fanOff);

// The fan (0 to kFanCount - 1) that a reading index names; kFanCount for none.
UINTN FanOfReading(UINT32 readingIndex);

// The block of the record that a profile runs on; none for a value that is no profile.
const FAN_CURVE_BLOCK* ProfileBlock(const FAN_CURVE& curve, UINT32 profile);

UINT32 PercentToDuty(UINT32 percent);
UINT32 DutyToPercent(UINT32 duty);
