#include "board/drivers/hwm_chip.h"

#include <algorithm>

#include "platform/protocols/fan_data.h"
#include "platform/protocols/setup_variables.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINTN kBanks = 3;
UINT8 gRegisters[kBanks][256];

// Minimum duties the calibration finds, in percent, and what it calibrated (2 = PWM).
constexpr UINT8 kCalibratedPercent[3] = {20, 30, 30};
constexpr UINT32 kCalibratedFlags[3] = {2, 2, 2};

EFI_STATUS EFIAPI Read(UINT8 bank, UINT8 reg, UINT8* value) {
  if (bank >= kBanks || value == nullptr) return EFI_INVALID_PARAMETER;
  *value = gRegisters[bank][reg];
  return EFI_SUCCESS;
}

// Every curve sequence of the setup writes a fan's register 0x19 of bank 2 last among its curve
// registers: the chip then tells what the fan was given, so that tests judge the programming
// from outside the setup.
void LogCurve(UINT8 f) {
  const UINT8* bank0 = &gRegisters[0][0x60 + 8 * f];
  const UINT8* bank2 = &gRegisters[2][0x10 + 16 * f];
  DebugPrint("hwm: fan %u registers %02x %02x %02x %02x %02x %02x | %02x %02x %02x %02x\n", f + 1u, bank0[0], bank0[1],
             bank0[2], bank0[3], bank0[4], bank0[5], bank2[0], bank2[1], bank2[3], bank2[5]);
}

EFI_STATUS EFIAPI Write(UINT8 bank, UINT8 reg, UINT8 value) {
  if (bank >= kBanks) return EFI_INVALID_PARAMETER;
  gRegisters[bank][reg] = value;
  if (bank == 2 && reg >= 0x10 && (reg - 0x10) % 16 == 9 && (reg - 0x10) / 16 < 3) {
    LogCurve(static_cast<UINT8>((reg - 0x10) / 16));
  }
  return EFI_SUCCESS;
}

HWM_CHIP_ACCESS_PROTOCOL gChip = {Read, Write};

// The chip's power-on curve: from 100 at 30 degrees, 4 a degree to 50, then 8 a degree.
void LoadPowerOnCurves() {
  for (UINT8 f = 0; f < 3; ++f) {
    UINT8* bank0 = &gRegisters[0][0x60 + 8 * f];
    bank0[0] = 0x80;
    bank0[1] = 30;
    bank0[2] = 70;
    bank0[3] = 100;
    bank0[4] = 4 << 3;
    UINT8* bank2 = &gRegisters[2][0x10 + 16 * f];
    bank2[0] = 50;
    bank2[1] = 0x80 | (4 << 3);
  }
}

// The platform's calibration: it measures each fan's stall duty (here: known values) and
// leaves them where the setup reads them on its next load.
void EFIAPI Calibrate(EFI_EVENT, void*) {
  constexpr UINT32 kAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
  IgnoreStatus(gRT->SetVariable(const_cast<CHAR16*>(u"FanCalibrateData"), const_cast<EFI_GUID*>(&kFanCalibrationGuid),
                                kAttributes, sizeof(kCalibratedPercent), const_cast<UINT8*>(kCalibratedPercent)));
  IgnoreStatus(gRT->SetVariable(const_cast<CHAR16*>(u"FanCalibrateFlag"), const_cast<EFI_GUID*>(&kSetupVariableGuid),
                                kAttributes, sizeof(kCalibratedFlags), const_cast<UINT32*>(kCalibratedFlags)));
}

}  // namespace

UINT32 HwmFanDuty(UINT8 fan, INT32 degrees) {
  if (fan < 1 || fan > 3) return 0;
  const UINT8 f = fan - 1;
  const UINT8* bank0 = &gRegisters[0][0x60 + 8 * f];
  const UINT8* bank2 = &gRegisters[2][0x10 + 16 * f];
  const INT32 start = bank0[0];
  const INT32 t1 = bank0[1];
  const INT32 tc = bank0[2];
  const INT32 d1 = bank0[3];
  const INT32 s1 = bank0[4] & 0x7F;
  // Below a start temperature (bit 7 clear) the fan stops.
  if ((start & 0x80) == 0 && degrees < start) return 0;
  if (degrees <= t1) return static_cast<UINT32>(d1);
  if (degrees >= tc) return 255;
  const bool second = (bank2[1] & 0x80) != 0;
  const INT32 t2 = bank2[0];
  INT32 duty = d1 + s1 * (std::min(degrees, second ? t2 : tc) - t1) / 8;
  if (second && degrees > t2) duty += (s1 + (bank2[1] & 0x7F)) * (degrees - t2) / 8;
  return static_cast<UINT32>(std::clamp(duty, 0, 255));
}

EFI_STATUS InstallHwmChip() {
  LoadPowerOnCurves();
  EFI_HANDLE handle = nullptr;
  RETURN_IF_ERROR(
      gBS->InstallProtocolInterface(&handle, &HWM_CHIP_ACCESS_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gChip));
  EFI_EVENT event = nullptr;
  RETURN_IF_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Calibrate, nullptr, &event));
  void* registration = nullptr;
  return gBS->RegisterProtocolNotify(&FAN_OPTIMIZE_REQUEST_GUID, event, &registration);
}
