#pragma once
// A value from the real-time clock that changes from run to run, for the DNS transaction id
// and the LCP magic number. Not a secret: nothing here needs more than "different each time".

#include "platform/uefi/types.h"

UINT32 TimeBasedRandom();
