#pragma once
// Checks of a typed number against the range the page gives an edit field. They work on the
// 64-bit value that parsing gives, so a typed number wider than the field (300 in an 8-bit
// field) is out of range rather than cut to its low bits.

#include "toolkit/widgets/base/value_types.h"

bool IsInRange(const NUMERIC_RANGE& range, UINT64 value);
// One step up or down, kept when it would pass the bound; no wrap-around. True when moved.
bool StepValue(const NUMERIC_RANGE& range, UINT64* value, bool up);
// Rounds a value in range down to minimum + k x step; true when it changed.
bool AlignToStep(const NUMERIC_RANGE& range, UINT64* value);

// Digits a field needs, from the digit counts of its bounds (the minimum's with its sign).
// A range that reaches below zero asks for no minimum length, and the field must hold the
// longer bound: -100..100 takes "-100" and "5" alike.
struct FIELD_LENGTHS {
  UINT16 minimum;
  UINT16 maximum;
};
FIELD_LENGTHS FieldLengths(const NUMERIC_RANGE& range, UINT16 minimumDigits, UINT16 maximumDigits);
