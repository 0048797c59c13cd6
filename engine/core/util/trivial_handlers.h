#pragma once
// The shared handlers that stand in a hook group or method table where nothing is to be done.

#include "platform/uefi/types.h"

inline void DoNothing() {}
inline void DoNothingWithArgs(void*, UINT64) {}
inline UINT64 ReturnZero(void*) { return 0; }
