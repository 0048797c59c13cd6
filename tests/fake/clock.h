#pragma once
// The fake machine's one clock, which only the test moves (directly, or through Stall and
// waits). It counts in the 100 ns units of the timer services; the time-stamp counter runs
// at a fixed rate from it.

#include "platform/uefi/types.h"

class FakeClock {
 public:
  static constexpr UINT64 kTicksPerMicrosecond = 10;
  static constexpr UINT64 kTimeStampHz = 2'000'000'000;

  UINT64 Ticks() const { return ticks_; }
  UINT64 Microseconds() const { return ticks_ / kTicksPerMicrosecond; }
  UINT64 TimeStamp() const { return ticks_ * (kTimeStampHz / 10'000'000); }

  // Time never runs backwards; a move to the past is a fault of the fake's caller.
  void MoveTo(UINT64 ticks);

 private:
  UINT64 ticks_ = 0;
};
