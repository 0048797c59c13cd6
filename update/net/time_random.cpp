#include "update/net/time_random.h"

#include "platform/runtime/services.h"

UINT32 TimeBasedRandom() {
  EFI_TIME time{};
  if (EFI_ERROR(gRT->GetTime(&time, nullptr))) return 0;
  const UINT32 packed = static_cast<UINT32>(static_cast<UINT8>(~time.Hour)) << 24 |
                        static_cast<UINT32>(time.Day) << 16 | static_cast<UINT32>(time.Minute) << 8 | time.Second;
  return packed ^ (static_cast<UINT32>(time.Year) << 7) ^ time.Nanosecond;
}
