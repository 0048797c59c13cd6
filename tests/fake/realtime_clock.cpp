/*
 * Runs a calendar clock on top of the fake tick clock, so time moves only as those ticks do. It
 * stores a calendar time, setTo_, with the tick count at which it was set, setAt_; Now adds the
 * ticks elapsed since then and converts the sum back to a date. The runtime services installed by
 * Install reach the clock through Active(), which is the latest one constructed. Clocks nest, so
 * they must be destroyed in reverse order.
 */
#include "tests/fake/realtime_clock.h"

#include <stdexcept>

namespace {
FakeRealTimeClock* gActive = nullptr;

// Lies outside the -1440 to 1440 minutes of a real offset, so Valid has to accept it separately.
constexpr INT16 kUnspecifiedTimeZone = 0x07FF;
// A tick is 100 ns, which is why Now multiplies the leftover ticks by 100.
constexpr UINT64 kTicksPerSecond = 10'000'000;
constexpr UINT64 kSecondsPerDay = 86'400;

// 2024 and 2000 are leap years, 1900 is not.
bool Leap(UINT32 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

UINT32 DaysInMonth(UINT32 year, UINT32 month) {
  static constexpr UINT8 kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && Leap(year) ? 29 : kDays[month - 1];
}

// Days since 1 March of year 0, the usual civil-calendar trick that puts the leap day last.
INT64 DaysFromCivil(INT64 year, UINT32 month, UINT32 day) {
  // January and February count as the last months of the previous year.
  year -= month <= 2;
  const INT64 era = year / 400;
  const INT64 yearOfEra = year - era * 400;
  // Months are numbered from March = 0. For 1 May the number is 2, and (153 * 2 + 2) / 5 = 61, the
  // days of March and April.
  const INT64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const INT64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 years hold 400 * 365 + 97 leap days = 146097 days.
  return era * 146097 + dayOfEra;
}

// The inverse of DaysFromCivil; it writes only the date fields. Day 61 of a March-based year gives
// monthIndex 307 / 153 = 2, so month 5 and day 61 - 61 + 1 = 1, which is 1 May.
void CivilFromDays(INT64 days, EFI_TIME& time) {
  const INT64 era = days / 146097;
  const INT64 dayOfEra = days - era * 146097;
  const INT64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const INT64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const INT64 monthIndex = (5 * dayOfYear + 2) / 153;
  time.Day = static_cast<UINT8>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  time.Month = static_cast<UINT8>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  time.Year = static_cast<UINT16>(yearOfEra + era * 400 + (time.Month <= 2));
}

EFI_STATUS EFIAPI GetTimeService(EFI_TIME* time, EFI_TIME_CAPABILITIES* capabilities) {
  return FakeRealTimeClock::Active().GetTime(time, capabilities);
}
EFI_STATUS EFIAPI SetTimeService(const EFI_TIME* time) { return FakeRealTimeClock::Active().SetTime(time); }
}  // namespace

FakeRealTimeClock::FakeRealTimeClock(const FakeClock& clock) : clock_(clock), previous_(gActive) {
  gActive = this;
  setTo_ = EFI_TIME{2024, 1, 1, 12, 0, 0, 0, 0, kUnspecifiedTimeZone, 0, 0};
  setAt_ = clock_.Ticks();
}

FakeRealTimeClock::~FakeRealTimeClock() { gActive = previous_; }

FakeRealTimeClock& FakeRealTimeClock::Active() {
  if (gActive == nullptr) throw std::logic_error("a time service was called without a fake firmware");
  return *gActive;
}

void FakeRealTimeClock::Install(EFI_RUNTIME_SERVICES& services) {
  services.GetTime = GetTimeService;
  services.SetTime = SetTimeService;
}

bool FakeRealTimeClock::Valid(const EFI_TIME& time) {
  if (time.Year < 1900 || time.Year > 9999 || time.Month < 1 || time.Month > 12) return false;
  // Relies on the month check above, since DaysInMonth indexes its table with month - 1.
  if (time.Day < 1 || time.Day > DaysInMonth(time.Year, time.Month)) return false;
  if (time.Hour > 23 || time.Minute > 59 || time.Second > 59 || time.Nanosecond > 999'999'999) return false;
  if (time.TimeZone != kUnspecifiedTimeZone && (time.TimeZone < -1440 || time.TimeZone > 1440)) return false;
  return (time.Daylight & ~0x03) == 0;
}

// Carries run from nanoseconds to seconds to days. Set to 23:59:59.5 with 7,000,000 ticks gone,
// the nanoseconds reach 1.2 billion and carry one second; 86,400 seconds then carry one day,
// giving 00:00:00.2 on the next date.
EFI_TIME FakeRealTimeClock::Now() const {
  const UINT64 elapsed = clock_.Ticks() - setAt_;
  const UINT64 nanoseconds = setTo_.Nanosecond + (elapsed % kTicksPerSecond) * 100;
  const UINT64 seconds = setTo_.Hour * 3600ull + setTo_.Minute * 60ull + setTo_.Second + elapsed / kTicksPerSecond +
                         nanoseconds / 1'000'000'000;
  // Starting from a copy keeps the time zone and daylight fields as they were set.
  EFI_TIME now = setTo_;
  CivilFromDays(DaysFromCivil(setTo_.Year, setTo_.Month, setTo_.Day) + static_cast<INT64>(seconds / kSecondsPerDay),
                now);
  const UINT64 ofDay = seconds % kSecondsPerDay;
  now.Hour = static_cast<UINT8>(ofDay / 3600);
  now.Minute = static_cast<UINT8>(ofDay / 60 % 60);
  now.Second = static_cast<UINT8>(ofDay % 60);
  now.Nanosecond = static_cast<UINT32>(nanoseconds % 1'000'000'000);
  return now;
}

// Both fields change together, because Now measures elapsed ticks from setAt_. The time is not
// checked here; SetTime does that first.
void FakeRealTimeClock::Set(const EFI_TIME& time) {
  setTo_ = time;
  setAt_ = clock_.Ticks();
}

EFI_STATUS FakeRealTimeClock::GetTime(EFI_TIME* time, EFI_TIME_CAPABILITIES* capabilities) const {
  if (time == nullptr) return EFI_INVALID_PARAMETER;
  // An injected failure leaves *time untouched, and a null argument is reported ahead of it.
  if (failure_ != EFI_SUCCESS) return failure_;
  *time = Now();
  if (capabilities != nullptr) *capabilities = EFI_TIME_CAPABILITIES{1, 50'000'000, FALSE};
  return EFI_SUCCESS;
}

EFI_STATUS FakeRealTimeClock::SetTime(const EFI_TIME* time) {
  if (time == nullptr || !Valid(*time)) return EFI_INVALID_PARAMETER;
  if (failure_ != EFI_SUCCESS) return failure_;
  Set(*time);
  return EFI_SUCCESS;
}
