/*
 * Sends fan curves to the hardware-monitor chip as points and slopes, through the access protocol
 * held in one global pointer. ProgramFanCurve picks a writer by profile and, for the presets, by
 * fan type. The curve writers compute slopes with FanSlope, find the fan's registers through Bank0
 * and Bank2, and end in Finish, which latches the values. Without the protocol, writes are dropped
 * and reads give 0.
 */
#include "frontend/fan/fan_registers.h"

#include <algorithm>

#include "frontend/fan/fan_data.h"

HWM_CHIP_ACCESS_PROTOCOL* gHwmChipAccess = nullptr;

namespace {

constexpr UINT8 kBank0 = 0;
constexpr UINT8 kBank2 = 2;
// The largest value that fits below bit 7 of the slope register.
constexpr UINT8 kSteepestSlope = 127;
constexpr UINT8 kChipControl = 0x0A;
constexpr UINT8 kFanControlBase = 0x14;
constexpr UINT8 kUpdateBit = 0x80;

// The chip's answers are of no use to us: a failed write shows as a fan that does not follow.
void Write(UINT8 bank, UINT8 reg, UINT8 value) {
  if (gHwmChipAccess != nullptr) IgnoreStatus(gHwmChipAccess->Write(bank, reg, value));
}

UINT8 Read(UINT8 bank, UINT8 reg) {
  UINT8 value = 0;
  if (gHwmChipAccess != nullptr) IgnoreStatus(gHwmChipAccess->Read(bank, reg, &value));
  return value;
}

// Reads the register first, so its other seven bits are written back as read.
void SetBit7(UINT8 reg, bool set) {
  const UINT8 old = Read(kBank0, reg);
  Write(kBank0, reg, set ? (old | kUpdateBit) : (old & ~kUpdateBit));
}

// Latches the new curve: the fan's own update bit, then a pulse of the chip's.
void Finish(UINT8 fan) {
  // This is register 0x15, 0x16 or 0x17 for fan 1, 2 or 3.
  SetBit7(kFanControlBase + fan, true);
  SetBit7(kChipControl, true);
  SetBit7(kChipControl, false);
}

// Fans count from 1: register 0x61 becomes 0x69 for fan 2 and 0x71 for fan 3.
UINT8 Bank0(UINT8 fan, UINT8 reg) { return static_cast<UINT8>(reg + 8 * (fan - 1)); }
UINT8 Bank2(UINT8 fan, UINT8 reg) { return static_cast<UINT8>(reg + 16 * (fan - 1)); }

UINT8 CappedSlope(INT32 dutyRise, INT32 temperatureRise) {
  if (temperatureRise <= 0) return kSteepestSlope;
  return std::min(FanSlope(dutyRise, temperatureRise), kSteepestSlope);
}

}  // namespace

UINT8 FanSlope(INT32 dutyRise, INT32 temperatureRise) {
  if (temperatureRise == 0) return kSteepestSlope;
  const INT32 whole = dutyRise / temperatureRise;
  // The fraction in eighths: a rise of 50 over 20 degrees is 2 whole and 500 / 125 = 4 eighths, so
  // the slope is 2 << 3 | 4 = 20.
  const INT32 eighths = ((dutyRise * 1000 / temperatureRise) % 1000) / 125;
  return static_cast<UINT8>(static_cast<UINT32>(whole) << 3 | static_cast<UINT32>(eighths));
}

void WriteFanFixedDuty(UINT8 fan) {
  Write(kBank0, Bank0(fan, 0x60), 0x80);
  Write(kBank0, Bank0(fan, 0x63), 0xFF);
  Write(kBank2, Bank2(fan, 0x11), 0);
  Write(kBank2, Bank2(fan, 0x15), 0);
  Write(kBank2, Bank2(fan, 0x19), 0);
}

void WriteFanModeRegisters(UINT8 fan, UINT8 t1, UINT8 t2, UINT8 t3, UINT8 d1, UINT8 d2) {
  // Register 0x11 is cleared before the points change and gets its new value after them, so the
  // old slope change never stands beside new points.
  Write(kBank2, Bank2(fan, 0x11), 0);
  Write(kBank0, Bank0(fan, 0x60), 0x80);
  Write(kBank0, Bank0(fan, 0x61), t1);
  Write(kBank0, Bank0(fan, 0x62), t3);
  Write(kBank0, Bank0(fan, 0x63), d1);
  const UINT8 s1 = FanSlope(d2 - d1, t2 - t1);
  Write(kBank0, Bank0(fan, 0x64), s1 & 0x7F);
  Write(kBank0, Bank0(fan, 0x65), 0);
  Write(kBank2, Bank2(fan, 0x10), t2);
  Write(kBank2, Bank2(fan, 0x13), 0);
  // The curve ends at duty 255. The second slope is written as its increase over the first:
  // temperatures 40, 60, 75 with duties 51 and 102 give slopes 20 and 81, so 61 goes out with bit
  // 7 set.
  const UINT8 s2 = FanSlope(255 - d2, t3 - t2);
  Write(kBank2, Bank2(fan, 0x11), static_cast<UINT8>(s2 - s1) | 0x80);
  Write(kBank2, Bank2(fan, 0x15), 0);
  Write(kBank2, Bank2(fan, 0x19), 0);
  Finish(fan);
}

void WriteFanStepRegisters(UINT8 fan, UINT8 t1, UINT8 t2, UINT8 d1) {
  Write(kBank0, Bank0(fan, 0x60), 0x80);
  Write(kBank0, Bank0(fan, 0x61), t1);
  Write(kBank0, Bank0(fan, 0x62), t2);
  Write(kBank0, Bank0(fan, 0x63), d1);
  // One segment up to duty 255: from 153 at 40 degrees to 255 at 70, a rise of 102 over 30 gives
  // slope 27.
  Write(kBank0, Bank0(fan, 0x64), FanSlope(255 - d1, t2 - t1) & 0x7F);
  Write(kBank0, Bank0(fan, 0x65), 0);
  Write(kBank2, Bank2(fan, 0x11), 0);
  Write(kBank2, Bank2(fan, 0x15), 0);
  Write(kBank2, Bank2(fan, 0x19), 0);
  Finish(fan);
}

// Takes the points from the top down: c is the highest, b the middle, a the lowest.
void WriteFanCurveSlopes(UINT8 fan, UINT8 dc, UINT8 tc, UINT8 db, UINT8 tb, UINT8 da, UINT8 ta) {
  UINT8 s1 = tb > ta ? CappedSlope(db - da, tb - ta) : kSteepestSlope;
  const UINT8 s2 = tc > tb ? CappedSlope(dc - db, tc - tb) : kSteepestSlope;
  UINT8 delta = 0;
  // For duties 51, 153, 204 at 30, 40, 60 degrees the slopes are 81 and 20, so the single line
  // from 51 to 204 over 30 degrees is used, with slope 40 and no change at the middle point.
  if (s1 > s2 && tc > ta) {
    // A first segment steeper than the second: the chip only raises slopes, so one straight
    // line from the first point to the third.
    s1 = CappedSlope(dc - da, tc - ta);
  } else {
    delta = static_cast<UINT8>(s2 - s1);
  }
  Write(kBank2, Bank2(fan, 0x11), 0);
  Write(kBank0, Bank0(fan, 0x61), ta);
  Write(kBank0, Bank0(fan, 0x62), tc);
  Write(kBank0, Bank0(fan, 0x63), da);
  // Bit 7 is carried over from the register; the capped slope stays below it.
  const UINT8 old = Read(kBank0, Bank0(fan, 0x64));
  Write(kBank0, Bank0(fan, 0x64), (old & 0x80) | s1);
  Write(kBank2, Bank2(fan, 0x10), tb);
  Write(kBank2, Bank2(fan, 0x13), 0);
  Write(kBank2, Bank2(fan, 0x11), delta | 0x80);
  Write(kBank2, Bank2(fan, 0x15), 0);
  Write(kBank2, Bank2(fan, 0x19), 0);
  Finish(fan);
}

void ProgramFanCurve(UINT8 fan, const FAN_CURVE& record, UINT32 profile, UINT8 fanOff) {
  const auto u8 = [](UINT32 value) { return static_cast<UINT8>(value); };
  if (profile == fan_profile::kFullSpeed) return WriteFanFixedDuty(fan);
  if (profile == fan_profile::kManual) {
    // Points two to four become the chip's three; the first and last manual points are not sent.
    const FAN_CURVE_BLOCK& m = record.Manual;
    WriteFanCurveSlopes(fan, u8(m.Duty[3]), u8(m.Temperature[3]), u8(m.Duty[2]), u8(m.Temperature[2]), u8(m.Duty[1]),
                        u8(m.Temperature[1]));
    // With "Fan off" the second and third fan stop below the curve's second point.
    const UINT8 start = (fan != 1 && fanOff == 1) ? u8(m.Temperature[1]) : 0x80;
    Write(kBank0, Bank0(fan, 0x60), start);
    return;
  }
  // The presets.
  const FAN_CURVE_BLOCK* block = ProfileBlock(record, profile);
  // A value that is no profile leaves the chip as it was.
  if (block == nullptr) return;
  const UINT32* t = block->Temperature;
  const UINT32* d = block->Duty;
  // A PWM record gets two segments. Other types use only the first two temperatures and the first
  // duty.
  if (record.FanType == fan_type::kPwm) {
    WriteFanModeRegisters(fan, u8(t[0]), u8(t[1]), u8(t[2]), u8(d[0]), u8(d[1]));
  } else {
    WriteFanStepRegisters(fan, u8(t[0]), u8(t[1]), u8(d[0]));
  }
}
