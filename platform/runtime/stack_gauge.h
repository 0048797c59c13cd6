#pragma once
// The stack gauge: the deepest point the stack has reached, counted in bytes from its top.
// Starting it paints the unused stack, from above its lowest page up to just below the
// caller, with a pattern; later, the lowest byte that no longer holds the pattern is the
// deepest that anything wrote there since: our code, the firmware under it and interrupts
// alike. The stack's bounds come from its own hand-off block, and a stack is painted only
// when it holds the stack pointer, so nothing outside it is ever written.

#include <optional>
#include <span>

#include "platform/uefi/types.h"

struct StackBounds {
  UINT64 base = 0;  // the lowest address
  UINT64 top = 0;   // one past the highest
};

// The stack among the hand-off blocks (the list's bytes) that holds `pointer`, or nothing.
std::optional<StackBounds> FindStackInHobList(std::span<const UINT8> hobs, UINT64 pointer);

inline constexpr UINT64 kStackPaint = 0xC3A5'5A3C'96E1'0F78;

void PaintStackWords(std::span<UINT64> words);
// The offset from the low end of the first byte that lost the paint, or nothing when all
// of them still hold it.
std::optional<UINTN> FirstTouchedByte(std::span<const UINT64> words);

struct StackUse {
  UINT64 deepest = 0;  // bytes below the top that have been written since the start
  UINT64 atStart = 0;  // bytes in use when the gauge started
  UINT64 size = 0;     // the whole stack
};

// Paints the stack that holds the caller's frame and, from then on, logs the deepest use each
// time it has gone a kilobyte deeper (checked every second). False, with nothing painted,
// when the stack cannot be found. A second start keeps the first painting.
bool StartStackGauge();
// The use so far, or nothing without a started gauge.
std::optional<StackUse> MeasureStackUse();
// Logs the deepest use so far.
void ReportStackUse();
// Logs the deepest use and ends the checks until the next start.
void StopStackGauge();
