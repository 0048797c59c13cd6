#include "engine/core/text/day_of_week.h"

// Zeller's congruence in the form that counts March as the first month.
UINT8 CalculateDayOfWeek(const EFI_TIME& time) {
  const INT32 month = time.Month > 2 ? time.Month - 2 : time.Month + 10;
  const INT32 year = time.Month > 2 ? time.Year : time.Year - 1;
  const INT32 century = year / 100;
  const INT32 yearOfCentury = year % 100;
  const INT32 day = time.Day + (13 * month - 1) / 5 + yearOfCentury + yearOfCentury / 4 + century / 4 + 5 * century;
  return static_cast<UINT8>(day % 7);
}
