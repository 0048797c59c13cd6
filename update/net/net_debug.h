#pragma once
// The network client's debug lines name statuses; the platform's debug print is printf-like
// and has no conversion for them.

#include "engine/core/util/format.h"
#include "platform/uefi/types.h"

inline const char* StatusName(EFI_STATUS status) {
  const CHAR8* name = StatusToText(status);
  return name != nullptr ? name : "Unknown Status";
}
