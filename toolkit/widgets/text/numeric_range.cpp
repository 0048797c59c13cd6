#include "toolkit/widgets/text/numeric_range.h"

namespace {

bool Less(const NUMERIC_RANGE& range, UINT64 a, UINT64 b) {
  return range.isSigned ? static_cast<INT64>(a) < static_cast<INT64>(b) : a < b;
}

}  // namespace

bool IsInRange(const NUMERIC_RANGE& range, UINT64 value) {
  return !Less(range, value, range.minimum) && !Less(range, range.maximum, value);
}

bool StepValue(const NUMERIC_RANGE& range, UINT64* value, bool up) {
  // The room to the bound is measured from the value, so a step never overflows the sum.
  if (up) {
    if (Less(range, range.maximum, *value) || range.maximum - *value < range.step) return false;
    *value += range.step;
  } else {
    if (Less(range, *value, range.minimum) || *value - range.minimum < range.step) return false;
    *value -= range.step;
  }
  return range.step != 0;
}

bool AlignToStep(const NUMERIC_RANGE& range, UINT64* value) {
  if (range.step == 0 || Less(range, *value, range.minimum)) return false;
  const UINT64 offset = *value - range.minimum;
  const UINT64 excess = offset % range.step;
  if (excess == 0) return false;
  *value -= excess;
  return true;
}

FIELD_LENGTHS FieldLengths(const NUMERIC_RANGE& range, UINT16 minimumDigits, UINT16 maximumDigits) {
  if (range.isSigned && static_cast<INT64>(range.minimum) < 0) {
    return {0, minimumDigits > maximumDigits ? minimumDigits : maximumDigits};
  }
  return {minimumDigits, maximumDigits};
}
