#pragma once
// The limits that the page gives an edit field in its data record: a text's length limits,
// or a number's minimum, maximum, step and display flag at the width of the value. The
// checks work on the 64-bit value that parsing gives, so a typed number wider than the field
// (300 in an 8-bit field) is out of range rather than cut to its low bits.

#include <cstddef>

#include "platform/uefi/types.h"

struct TEXT_LIMITS_RECORD {
  UINT32 Kind;  // 201
  UINT16 MinimumLength;
  UINT16 MaximumLength;
};
static_assert(sizeof(TEXT_LIMITS_RECORD) == 8);

template <typename Bound, typename Step>
struct NUMERIC_RANGE_RECORD {
  UINT32 Kind;  // 204 to 207 signed, 208 to 211 unsigned, by width
  Bound Minimum;
  Bound Maximum;
  Step StepSize;
  UINT8 DisplayFlag;
};
using RANGE8_RECORD = NUMERIC_RANGE_RECORD<UINT8, UINT8>;
using RANGE16_RECORD = NUMERIC_RANGE_RECORD<UINT16, UINT8>;
using RANGE32_RECORD = NUMERIC_RANGE_RECORD<UINT32, UINT16>;
using RANGE64_RECORD = NUMERIC_RANGE_RECORD<UINT64, UINT32>;
static_assert(offsetof(RANGE8_RECORD, Minimum) == 4 && offsetof(RANGE8_RECORD, StepSize) == 6 &&
              offsetof(RANGE8_RECORD, DisplayFlag) == 7);
static_assert(offsetof(RANGE16_RECORD, Maximum) == 6 && offsetof(RANGE16_RECORD, StepSize) == 8 &&
              offsetof(RANGE16_RECORD, DisplayFlag) == 9);
static_assert(offsetof(RANGE32_RECORD, Maximum) == 8 && offsetof(RANGE32_RECORD, StepSize) == 12 &&
              offsetof(RANGE32_RECORD, DisplayFlag) == 14);
static_assert(offsetof(RANGE64_RECORD, Minimum) == 8 && offsetof(RANGE64_RECORD, Maximum) == 16 &&
              offsetof(RANGE64_RECORD, StepSize) == 24 && offsetof(RANGE64_RECORD, DisplayFlag) == 28);

// A range widened to 64 bits: signed bounds sign-extended, unsigned ones zero-extended.
struct NUMERIC_RANGE {
  UINT64 minimum;
  UINT64 maximum;
  UINT32 step;
  UINT8 displayFlag;
  bool isSigned;
};

// Reads the record of a value `width` bytes wide (1, 2, 4 or 8); false for another width
// or no record.
bool ReadNumericRange(const void* record, UINT8 width, bool isSigned, NUMERIC_RANGE* range);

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
