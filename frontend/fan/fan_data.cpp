/*
 * Turns the stored fan settings, the board's preset curves and the calibration results into curve
 * records, and carries a user's changes back to the settings and the chip. LoadFanCalibration
 * fills a PWM and a DC table per fan, fits the manual points into range and copies one table of
 * each pair into the active records it publishes. SelectFanCurveTable swaps that copy and the
 * board's drive mode. ApplyFanProfile writes the choice into the cached settings and the records,
 * then hands the table to ProgramFanCurve. The active records are copies, so a change to a table
 * does not show in them by itself.
 */
#include "frontend/fan/fan_data.h"

#include <string.h>
#include <algorithm>

#include "build_settings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "frontend/board/board_data.h"
#include "frontend/board/cache_buffer.h"
#include "frontend/fan/fan_registers.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/services.h"

FAN_CURVE gFanTables[kFanTableCount];
FAN_CURVE gActiveFanCurves[kFanCount];

namespace {

// The position in this array is the fan number k used throughout: tables 2k and 2k + 1, settings
// at 18k, chip fan k + 1.
constexpr UINT32 kReadingOfFan[kFanCount] = {fan_reading::kCpuFan, fan_reading::kChassisFan1,
                                             fan_reading::kChassisFan2};
// "SetupHWMFeatures" bytes that say a fan was detected as a DC fan.
constexpr UINTN kDetectedDcByte[kFanCount] = {0, 2, 3};
constexpr UINTN kFeatureBytes = 7;
// The calibration flag names the drive a fan was calibrated in; 0 matches neither.
constexpr UINT32 kCalibratedDc = 1;
constexpr UINT32 kCalibratedPwm = 2;
// Bits of the board's fan drive-mode register, by fan.
constexpr UINT32 kDriveModeBit[kFanCount] = {0, 1u << 3, 1u << 4};

// Duty 255 at each point, so the temperatures make no difference. ProgramFanCurve does not read
// this block: it sends full speed to the chip as a fixed duty.
void FillFullSpeed(FAN_CURVE_BLOCK& block) {
  const UINT32 temperatures[5] = {0, 100, 100, 100, 100};
  for (UINTN i = 0; i < 5; ++i) {
    block.Temperature[i] = temperatures[i];
    block.Duty[i] = 255;
  }
}

// A whole GetVariable of exactly `size` bytes into `out`; false when missing or short.
bool ReadWhole(const CHAR16* name, const EFI_GUID& guid, void* out, UINTN size) {
  UINTN got = 0;
  void* data = ReadVariableToBuffer(name, &guid, nullptr, &got);
  // A longer variable passes as well, and only its first bytes are copied. On failure out is left
  // untouched.
  const bool whole = data != nullptr && got >= size;
  if (whole) memcpy(out, data, size);
  IgnoreStatus(FreePoolAndClear(&data));
  return whole;
}

struct Calibration {
  UINT8 minimumPercent[kFanCount] = {};
  bool haveMinimum = false;
  UINT32 flags[kFanCount] = {};
  UINT8 features[kFeatureBytes] = {};
  bool haveFeatures = false;
};

Calibration ReadCalibration() {
  Calibration c;
  c.haveMinimum = ReadWhole(u"FanCalibrateData", kFanCalibrationGuid, c.minimumPercent, sizeof(c.minimumPercent));
  // Zero flags match no drive, so without this variable BuildFanTables uses the default minimum
  // duties even if the minimum percentages were read.
  if (!ReadWhole(u"FanCalibrateFlag", kSetupVariableGuid, c.flags, sizeof(c.flags)))
    memset(c.flags, 0, sizeof(c.flags));
  c.haveFeatures = ReadWhole(u"SetupHWMFeatures", kSetupVariableGuid, c.features, sizeof(c.features));
  return c;
}

void BuildPresetBlocks(FAN_CURVE& table, UINTN t, const UINT8* config) {
  const bool dc = (t % 2) == 1;
  // A Standard curve is nine bytes, five temperatures and then four duties; table 3 starts at byte
  // 27. The offset rows below depend on the drive alone, so the three fans share them.
  const UINT8* standard = config + aerix_config::kCurveBytes * t;
  const UINT8* turbo = config + (dc ? aerix_config::kTurboDc : aerix_config::kTurboPwm);
  const UINT8* silent = config + (dc ? aerix_config::kSilentDc : aerix_config::kSilentPwm);
  for (UINTN i = 0; i < 5; ++i) {
    // Offsets that pass 0 wrap as the chip's unsigned registers do.
    table.Standard.Temperature[i] = standard[i];
    // Turbo reaches a duty at a lower temperature and Silent at a higher one: a Standard point of
    // 60 with offsets 10 and 5 becomes 50 and 65.
    table.Turbo.Temperature[i] = static_cast<UINT32>(standard[i] - turbo[i]);
    table.Silent.Temperature[i] = static_cast<UINT32>(standard[i] + silent[i]);
  }
  for (UINTN i = 0; i < 4; ++i) {
    table.Standard.Duty[i] = table.Turbo.Duty[i] = table.Silent.Duty[i] = standard[5 + i];
  }
  // The fifth duty is not stored; the presets end at 255.
  table.Standard.Duty[4] = table.Turbo.Duty[4] = table.Silent.Duty[4] = 255;
}

// Needs ManualLowest and MinimumDuty set beforehand, as the first point is made of them. Only
// points two to four come from the settings. The fourth has one byte for both drives, while the
// second and third have a PWM byte followed by a DC byte.
void BuildManualBlock(FAN_CURVE& table, bool dc, const UINT8* fan) {
  const UINTN side = dc ? 1 : 0;
  FAN_CURVE_BLOCK& m = table.Manual;
  m.Temperature[0] = table.ManualLowest;
  m.Temperature[1] = fan[aerix::kManualT2 + side];
  m.Temperature[2] = fan[aerix::kManualT3 + side];
  m.Temperature[3] = fan[aerix::kManualT4];
  m.Temperature[4] = kManualHighestTemperature;
  m.Duty[0] = table.MinimumDuty;
  m.Duty[1] = PercentToDuty(fan[aerix::kManualD2 + side]);
  m.Duty[2] = PercentToDuty(fan[aerix::kManualD3 + side]);
  m.Duty[3] = PercentToDuty(fan[aerix::kManualD4]);
  m.Duty[4] = 255;
}

// An explicit mode wins: 2 is DC, 3 is PWM. Modes 0 and 1 leave it to detection, so a fan at full
// speed still gets its DC table when its feature byte is 1. Missing settings count as mode 0.
bool ChoosesDc(const UINT8* fan, const Calibration& c, UINTN k) {
  const UINT8 mode = fan != nullptr ? fan[aerix::kTableMode] : aerix::kModeFullSpeed;
  if (mode == aerix::kModeDc) return true;
  return mode <= 1 && c.haveFeatures && c.features[kDetectedDcByte[k]] == 1;
}

void BuildFanTables(UINTN k, bool dc, const UINT8* fan, const UINT8* config, const Calibration& c) {
  FAN_CURVE& pwm = gFanTables[2 * k];
  FAN_CURVE& dcTable = gFanTables[2 * k + 1];
  // The mode byte outranks the profile byte: in mode 0 the stored profile is ignored.
  const UINT32 profile =
      fan[aerix::kTableMode] != aerix::kModeFullSpeed ? fan[aerix::kProfile] : fan_profile::kFullSpeed;
  pwm.Profile = dcTable.Profile = profile;
  if (k == 0) {
    pwm.FanType = dcTable.FanType = fan_type::kFixed;
    pwm.FanOff = dcTable.FanOff = 0;
  } else {
    pwm.FanOff = 0;
    dcTable.FanOff = fan[aerix::kFanOff];
  }
  const UINT32 flag = dc ? kCalibratedDc : kCalibratedPwm;
  // A measured minimum counts only if it was taken in the drive now chosen.
  const bool calibrated = c.haveMinimum && c.flags[k] == flag;
  FAN_CURVE& chosen = dc ? dcTable : pwm;
  // Set before the loop below, because BuildManualBlock copies it into the first manual duty. The
  // other drive's table keeps the minimum it already had.
  chosen.MinimumDuty =
      calibrated ? PercentToDuty(c.minimumPercent[k]) : (dc ? kDefaultDcMinimumDuty : kDefaultPwmMinimumDuty);
  for (UINTN t = 2 * k; t <= 2 * k + 1; ++t) {
    BuildPresetBlocks(gFanTables[t], t, config);
    BuildManualBlock(gFanTables[t], t % 2 == 1, fan);
  }
}

}  // namespace

UINTN FanOfReading(UINT32 readingIndex) {
  for (UINTN k = 0; k < kFanCount; ++k) {
    if (kReadingOfFan[k] == readingIndex) return k;
  }
  return kFanCount;
}

// The result points into curve, so it lives only as long as that record.
const FAN_CURVE_BLOCK* ProfileBlock(const FAN_CURVE& curve, UINT32 profile) {
  switch (profile) {
    case fan_profile::kStandard:
      return &curve.Standard;
    case fan_profile::kSilent:
      return &curve.Silent;
    case fan_profile::kTurbo:
      return &curve.Turbo;
    case fan_profile::kManual:
      return &curve.Manual;
    case fan_profile::kFullSpeed:
      return &curve.FullSpeed;
    default:
      return nullptr;
  }
}

// Rounds to the nearest duty, halves up: 20 percent gives (10200 + 100) / 200 = 51, and 50 percent
// gives 128.
UINT32 PercentToDuty(UINT32 percent) { return (percent * 255 * 2 + 100) / 200; }
// Rounded half up, as (int)(d * 100 / 255 + 0.5) would; integers keep it exact.
UINT32 DutyToPercent(UINT32 duty) { return (duty * 100 * 2 + 255) / 510; }

void ResetFanTables() {
  memset(gFanTables, 0, sizeof(gFanTables));
  memset(gActiveFanCurves, 0, sizeof(gActiveFanCurves));
  for (UINTN t = 0; t < kFanTableCount; ++t) {
    FAN_CURVE& table = gFanTables[t];
    const bool dc = (t % 2) == 1;
    table.ReadingIndex = kReadingOfFan[t / 2];
    table.FanType = dc ? fan_type::kDc : fan_type::kPwm;
    // Set for tables 3 and 5, the DC tables of the two chassis fans.
    table.FanOffOffered = (dc && t / 2 != 0) ? 1 : 0;
    FillFullSpeed(table.FullSpeed);
    table.MinimumDuty = dc ? kDefaultDcMinimumDuty : kDefaultPwmMinimumDuty;
  }
}

// Works in two passes. The first raises points two to five to at least lowest, lowest + 5, + 10
// and + 15; the second works down from the cap of 75. With lowest 20, the points 70, 72, 74, 75
// become 64, 69, 74, 75.
void ClampFanCurvePoints(UINT32 t[5], UINT8 lowest) {
  t[0] = lowest;
  for (UINT32 i = 2; i <= 5; ++i) t[i - 1] = std::max(t[i - 1], lowest + 5u * (i - 2));
  t[4] = std::min(t[4], kManualHighestTemperature);
  t[3] = std::min(t[3], t[4]);
  // The first pass left t[3] at 10 or more, so these unsigned subtractions cannot wrap below 0.
  t[2] = std::min(t[2], t[3] - 5);
  t[1] = std::min(t[1], t[2] - 5);
}

void LoadFanCalibration() {
  // The driver runs no static constructors: the tables take their first values at the first load.
  if (gFanTables[0].ReadingIndex == 0) ResetFanTables();
  const Calibration calibration = ReadCalibration();
  // Without whole settings the tables keep what they hold: a fan never runs on a curve read
  // from bytes past the end of a variable.
  const UINT8* settings = GetCacheBuffer(u"Aerix", kSetupVariableGuid, kFanCount * aerix::kBytesPerFan);
  const UINT8* config = GetCacheBuffer(u"AerixConfig", kSetupVariableGuid, aerix_config::kUsed);
  memset(&gActiveFanCurves[0], 0, sizeof(FAN_CURVE));
  gBoardDataProvider.FanCount = kFanCount;
  bool dc[kFanCount] = {};
  for (UINTN k = 0; k < kFanCount; ++k) {
    const UINT8* fan = settings != nullptr ? settings + aerix::kBytesPerFan * k : nullptr;
    dc[k] = ChoosesDc(fan, calibration, k);
    if (fan != nullptr && config != nullptr) BuildFanTables(k, dc[k], fan, config, calibration);
  }
  // Clamping comes before the copy, so the active record gets the corrected points and not the raw
  // bytes.
  for (UINTN k = 0; k < kFanCount; ++k) {
    for (UINTN t = 2 * k; t <= 2 * k + 1; ++t) {
      ClampFanCurvePoints(gFanTables[t].Manual.Temperature, static_cast<UINT8>(gFanTables[t].ManualLowest));
    }
    gActiveFanCurves[k] = gFanTables[2 * k + (dc[k] ? 1 : 0)];
  }
  // Each load installs again on a new handle; every instance shares the same records.
  EFI_HANDLE handle = nullptr;
  IgnoreStatus(gBS->InstallProtocolInterface(&handle, &FAN_DATA_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, gActiveFanCurves));
}

void SelectFanCurveTable(UINT32 readingIndex, UINT32 type) {
  const UINTN k = FanOfReading(readingIndex);
  if (k == kFanCount) return;
  // Only a DC choice takes the DC table; the CPU fan's fixed type runs on its PWM table.
  gActiveFanCurves[k] = gFanTables[2 * k + (type == fan_type::kDc ? 1 : 0)];
  // The CPU fan has no drive-mode bit; only its record changes.
  if (k == 0) return;
  const UINT32 bit = kDriveModeBit[k];
  if (type == fan_type::kDc) {
    // Reads before writing, so the other fan's bit stays as it is. DC also clears this fan's bit
    // in the companion register, which PWM leaves alone.
    MmioWrite32(kFanDriveModeRegister, MmioRead32(kFanDriveModeRegister) | bit);
    MmioWrite32(kFanDriveModeCompanion, MmioRead32(kFanDriveModeCompanion) & ~bit);
  } else if (type == fan_type::kPwm) {
    MmioWrite32(kFanDriveModeRegister, MmioRead32(kFanDriveModeRegister) & ~bit);
  }
}

namespace {

// Writes a hand-drawn curve back into the fan's settings bytes, in percent where they are.
void StoreManualCurve(UINT8* fan, const FAN_CURVE_BLOCK& m, bool dc, UINT32 minimumDuty) {
  // The first and last points are not stored, as BuildManualBlock makes them again from the
  // limits.
  const UINTN side = dc ? 1 : 0;
  fan[aerix::kManualT2 + side] = static_cast<UINT8>(m.Temperature[1]);
  fan[aerix::kManualT3 + side] = static_cast<UINT8>(m.Temperature[2]);
  fan[aerix::kManualT4] = static_cast<UINT8>(std::min(m.Temperature[3], kManualHighestTemperature));
  // A second duty under the minimum is raised to it: with a minimum of 51, a duty of 40 is stored
  // as 20 percent.
  fan[aerix::kManualD2 + side] = static_cast<UINT8>(DutyToPercent(std::max(m.Duty[1], minimumDuty)));
  fan[aerix::kManualD3 + side] = static_cast<UINT8>(DutyToPercent(m.Duty[2]));
  const UINT32 d4 = DutyToPercent(m.Duty[3]);
  // The fourth duty goes the other way: below the minimum it becomes 100 percent.
  fan[aerix::kManualD4] = static_cast<UINT8>((m.Duty[3] < minimumDuty || d4 > 100) ? 100 : d4);
}

}  // namespace

void ApplyFanProfile(UINT32 readingIndex, UINT32 profile, const UINT32 curve[10], UINT32 type, UINT8 fanOff) {
  gHwmChipAccess = LocateProtocol<HWM_CHIP_ACCESS_PROTOCOL>();
  const UINTN k = FanOfReading(readingIndex);
  if (k == kFanCount) return;
  UINT8* settings = GetCacheBuffer(u"Aerix", kSetupVariableGuid, aerix::kBytesPerFan * k + aerix::kUsedPerFan);
  if (settings == nullptr) return;
  UINT8* fan = settings + aerix::kBytesPerFan * k;
  FAN_CURVE& active = gActiveFanCurves[k];
  if (k == 0 && type == fan_type::kFixed) type = fan_type::kPwm;
  // LoadFanCalibration can leave this table marked as fixed, and ProgramFanCurve would then send a
  // preset to the single-segment writer.
  if (k == 0) gFanTables[0].FanType = fan_type::kPwm;
  const bool dc = type != fan_type::kPwm;
  FAN_CURVE& table = gFanTables[2 * k + (dc ? 1 : 0)];
  // Leaving full speed needs a new mode byte, or the next load would read mode 0 and ignore the
  // profile.
  if (profile != fan_profile::kFullSpeed) fan[aerix::kTableMode] = dc ? aerix::kModeDc : aerix::kModePwm;
  active.Profile = profile;
  if (profile == fan_profile::kManual) {
    if (k != 0 && dc) {
      fan[aerix::kFanOff] = fanOff;
      active.FanOff = fanOff;
    }
    // The copy relies on the block holding five temperatures and then five duties, as curve does.
    memcpy(&table.Manual, curve, sizeof(FAN_CURVE_BLOCK));
    memcpy(&active.Manual, curve, sizeof(FAN_CURVE_BLOCK));
    fan[aerix::kProfile] = static_cast<UINT8>(fan_profile::kManual);
    StoreManualCurve(fan, table.Manual, dc, active.MinimumDuty);
  } else if (profile == fan_profile::kFullSpeed) {
    // The profile byte keeps the last choice.
    fan[aerix::kTableMode] = aerix::kModeFullSpeed;
  } else if (profile < fan_profile::kManual) {
    fan[aerix::kProfile] = static_cast<UINT8>(profile);
  }
  // The chip's fans count from 1, and a fan-off request is passed on for DC only.
  ProgramFanCurve(static_cast<UINT8>(k + 1), table, profile, dc ? fanOff : 0);
}
