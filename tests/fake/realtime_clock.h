#pragma once
// The battery-backed clock: an EFI_TIME that the test sets and that runs on with the fake
// clock, so a screen that shows the time sees it move as the test advances.

#include "platform/uefi/system_table.h"
#include "tests/fake/clock.h"

class FakeRealTimeClock {
 public:
  explicit FakeRealTimeClock(const FakeClock& clock);
  ~FakeRealTimeClock();
  FakeRealTimeClock(const FakeRealTimeClock&) = delete;
  FakeRealTimeClock& operator=(const FakeRealTimeClock&) = delete;

  void Install(EFI_RUNTIME_SERVICES& services);

  EFI_STATUS GetTime(EFI_TIME* time, EFI_TIME_CAPABILITIES* capabilities) const;
  EFI_STATUS SetTime(const EFI_TIME* time);

  // Test side: what the clock reads now, setting it (no validation), and a dead battery.
  EFI_TIME Now() const;
  void Set(const EFI_TIME& time);
  void Fail(EFI_STATUS status) { failure_ = status; }

  static bool Valid(const EFI_TIME& time);
  static FakeRealTimeClock& Active();

 private:
  const FakeClock& clock_;
  EFI_TIME setTo_{};
  UINT64 setAt_ = 0;
  EFI_STATUS failure_ = EFI_SUCCESS;
  FakeRealTimeClock* previous_;
};
