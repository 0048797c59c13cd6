#pragma once
// The fan curves that the setup front end keeps for the platform's fan driver, and the
// hardware-monitor chip's register access. FAN_CURVE is shared with that driver and with the
// fan chart, so its layout is fixed.

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

// Five temperatures (degrees C) and five duties (0-255) of one curve.
struct FAN_CURVE_BLOCK {
  UINT32 Temperature[5];
  UINT32 Duty[5];
};
static_assert(sizeof(FAN_CURVE_BLOCK) == 40);

struct FAN_CURVE {
  UINT32 ReadingIndex;  // the fan-speed reading that names the fan: 14, 15 or 16
  UINT32 Profile;       // fan_profile::k*
  UINT32 FanType;       // fan_type::k*
  UINT8 FanOffOffered;  // the table offers "Fan off"
  UINT8 FanOff;         // "Fan off" is on
  UINT8 Reserved[2];
  FAN_CURVE_BLOCK Standard;
  FAN_CURVE_BLOCK Turbo;
  FAN_CURVE_BLOCK Silent;
  FAN_CURVE_BLOCK FullSpeed;
  FAN_CURVE_BLOCK Manual;
  UINT32 ManualLowest;  // lowest temperature of a hand-drawn curve
  UINT32 MinimumDuty;   // the duty below which the fan stalls
};
static_assert(sizeof(FAN_CURVE) == 224);
static_assert(offsetof(FAN_CURVE, FanOffOffered) == 12);
static_assert(offsetof(FAN_CURVE, Standard) == 4 * 4);
static_assert(offsetof(FAN_CURVE, Turbo) == 14 * 4);
static_assert(offsetof(FAN_CURVE, Silent) == 24 * 4);
static_assert(offsetof(FAN_CURVE, FullSpeed) == 34 * 4);
static_assert(offsetof(FAN_CURVE, Manual) == 44 * 4);
static_assert(offsetof(FAN_CURVE, ManualLowest) == 54 * 4);
static_assert(offsetof(FAN_CURVE, MinimumDuty) == 55 * 4);

namespace fan_profile {
inline constexpr UINT32 kStandard = 0;
inline constexpr UINT32 kSilent = 1;
inline constexpr UINT32 kTurbo = 2;
inline constexpr UINT32 kManual = 3;
inline constexpr UINT32 kFullSpeed = 4;
}  // namespace fan_profile

namespace fan_type {
inline constexpr UINT32 kPwm = 0;
inline constexpr UINT32 kDc = 1;
inline constexpr UINT32 kFixed = 2;  // the CPU fan: no PWM/DC choice
}  // namespace fan_type

// Installed by the front end: the interface is the array of the three active curves.
inline constexpr EFI_GUID FAN_DATA_PROTOCOL_GUID = {
    0x668A01C6, 0x3A88, 0x4C0A, {0x91, 0x52, 0xA1, 0xB8, 0x3F, 0xB8, 0x41, 0x96}};

// "FanCalibrateData": the calibrated minimum duty of each fan, in percent, which the board's fan
// code writes and the front end reads. "FanCalibrateFlag" and "SetupHWMFeatures" are setup
// variables (kSetupVariableGuid).
inline constexpr EFI_GUID kFanCalibrationGuid = {
    0x948343AC, 0xA700, 0x4FAB, {0x91, 0xC1, 0xAC, 0x27, 0xC1, 0x6A, 0x0C, 0xC3}};

// Installed with no interface, as a request to the platform's fan code to calibrate.
inline constexpr EFI_GUID FAN_OPTIMIZE_REQUEST_GUID = {
    0x11E1E16E, 0x6536, 0x45B2, {0xB4, 0xBD, 0x1B, 0xD9, 0x2C, 0x05, 0x16, 0xDC}};

// The hardware-monitor chip's registers, by bank. Neither member takes the interface.
struct HWM_CHIP_ACCESS_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x6903637D, 0xEDB3, 0x4B98, {0xA0, 0xC3, 0xD4, 0xAC, 0x7E, 0x87, 0x8B, 0xC3}};

  EFI_STATUS(EFIAPI* Read)(UINT8 bank, UINT8 reg, UINT8* value);
  EFI_STATUS(EFIAPI* Write)(UINT8 bank, UINT8 reg, UINT8 value);
};
