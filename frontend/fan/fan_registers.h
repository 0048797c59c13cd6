#pragma once
// Programming the hardware-monitor chip's fan curves. Fan n (1-3) owns the bank-0 registers
// 0x60 + 8(n-1) .. 0x65 + 8(n-1) (start temperature, end temperature, start duty, slope) and
// the bank-2 registers 0x10 + 16(n-1) .. 0x19 + 16(n-1) (second segment). Without the chip's
// access protocol nothing is written.

#include "platform/protocols/fan_data.h"
#include "platform/uefi/types.h"

// Held by ApplyFanProfile for the writers below; NULL writes nothing.
extern HWM_CHIP_ACCESS_PROTOCOL* gHwmChipAccess;

// The chip's slope of a segment rising by dutyRise over temperatureRise degrees, in eighths
// of a duty unit per degree, kept modulo 256. A segment of no width gets the steepest slope
// the chip takes (127) instead of a division by zero.
UINT8 FanSlope(INT32 dutyRise, INT32 temperatureRise);

void WriteFanFixedDuty(UINT8 fan);
void WriteFanModeRegisters(UINT8 fan, UINT8 t1, UINT8 t2, UINT8 t3, UINT8 d1, UINT8 d2);
void WriteFanStepRegisters(UINT8 fan, UINT8 t1, UINT8 t2, UINT8 d1);
void WriteFanCurveSlopes(UINT8 fan, UINT8 dc, UINT8 tc, UINT8 db, UINT8 tb, UINT8 da, UINT8 ta);

// Programs fan 1, 2 or 3 from one of its curve records for the given profile. fanOff keeps
// the second and third fan stopped below the manual curve's second point.
void ProgramFanCurve(UINT8 fan, const FAN_CURVE& record, UINT32 profile, UINT8 fanOff);
