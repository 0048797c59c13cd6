#pragma once
// The weekday of a Gregorian date, for the date controls and the front end's clock.

#include "platform/uefi/types.h"

// 0 Sunday to 6 Saturday; the time of day is not looked at.
UINT8 CalculateDayOfWeek(const EFI_TIME& time);
