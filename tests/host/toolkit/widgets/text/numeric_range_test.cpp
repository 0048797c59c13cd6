/*
 * Checks the range test, step rounding, stepping and field lengths on numbers carried as UINT64,
 * with isSigned telling how the bits are to be read. Signed bounds and values must be
 * sign-extended to 64 bits before they go in, which Signed16 and Signed take care of. AlignToStep
 * and StepValue change the value in place and return whether they did.
 */
#include "toolkit/widgets/text/numeric_range.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

NUMERIC_RANGE Unsigned8(UINT8 minimum, UINT8 maximum, UINT8 step) {
  NUMERIC_RANGE range;
  range.minimum = minimum;
  range.maximum = maximum;
  range.step = step;
  return range;
}

NUMERIC_RANGE Signed16(INT16 minimum, INT16 maximum, UINT8 step) {
  NUMERIC_RANGE range;
  range.isSigned = true;
  // Widening through INT64 keeps the sign: -100 becomes 2^64 - 100. Going through UINT16 would
  // give 65436, a large positive number.
  range.minimum = static_cast<UINT64>(static_cast<INT64>(minimum));
  range.maximum = static_cast<UINT64>(static_cast<INT64>(maximum));
  range.step = step;
  return range;
}

UINT64 Signed(INT64 value) { return static_cast<UINT64>(value); }

// 256 + 100 cut to eight bits is 100, 65536 + 5 cut to sixteen is 5 and -65536 is 0. All three
// would pass if the value were narrowed before the comparison.
TEST(NumericRangeTest, ValuesWiderThanTheFieldAreOutOfRange) {
  const NUMERIC_RANGE u8 = Unsigned8(10, 200, 5);
  const NUMERIC_RANGE i16 = Signed16(-100, 100, 1);
  struct Row {
    const NUMERIC_RANGE& range;
    UINT64 value;
    bool inRange;
  } rows[] = {
      {u8, 10, true},
      {u8, 200, true},
      {u8, 9, false},
      {u8, 250, false},
      {u8, 300, false},
      {u8, 256 + 100, false},
      {i16, Signed(-100), true},
      {i16, Signed(-101), false},
      {i16, 100, true},
      {i16, 65536 + 5, false},
      {i16, Signed(-65536), false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsInRange(row.range, row.value), row.inRange) << row.value;
}

TEST(NumericRangeTest, AlignRoundsDownToTheStepFromTheMinimum) {
  const NUMERIC_RANGE u8 = Unsigned8(10, 200, 5);
  UINT64 value = 152;
  EXPECT_TRUE(AlignToStep(u8, &value));
  EXPECT_EQ(value, 150u);
  value = 155;
  EXPECT_FALSE(AlignToStep(u8, &value));
  EXPECT_EQ(value, 155u);

  // -45 lies 55 above -100, which holds one whole step of 30, so the result is -70. Rounding goes
  // towards the minimum, not towards zero.
  const NUMERIC_RANGE i16 = Signed16(-100, 100, 30);
  value = Signed(-45);
  EXPECT_TRUE(AlignToStep(i16, &value));
  EXPECT_EQ(static_cast<INT64>(value), -70);
}

// A step that would pass a bound is refused, not clamped: 253 + 5 is 258, so 253 stays and does
// not become 255.
TEST(NumericRangeTest, StepsStopAtTheBoundsWithoutWrapping) {
  const NUMERIC_RANGE u8 = Unsigned8(0, 255, 5);
  UINT64 value = 253;
  EXPECT_FALSE(StepValue(u8, &value, true));
  EXPECT_EQ(value, 253u);
  value = 3;
  EXPECT_FALSE(StepValue(u8, &value, false));
  EXPECT_EQ(value, 3u);
  value = 250;
  EXPECT_TRUE(StepValue(u8, &value, true));
  EXPECT_EQ(value, 255u);

  const NUMERIC_RANGE i16 = Signed16(-100, 100, 10);
  value = Signed(-95);
  EXPECT_FALSE(StepValue(i16, &value, false));
  value = Signed(-90);
  EXPECT_TRUE(StepValue(i16, &value, false));
  EXPECT_EQ(static_cast<INT64>(value), -100);

  // Near the top of 64 bits the sum would overflow; the step is refused instead.
  NUMERIC_RANGE u64;
  // UINT64_MAX - 5 plus 10 wraps to 4, which a plain comparison with the maximum would accept.
  u64.maximum = UINT64_MAX;
  u64.step = 10;
  value = UINT64_MAX - 5;
  EXPECT_FALSE(StepValue(u64, &value, true));
  EXPECT_EQ(value, UINT64_MAX - 5);
}

TEST(NumericRangeTest, ANegativeMinimumAsksForNoMinimumLength) {
  // -100..100: "-100" has 4 characters, "100" 3; before, the minimum length 4 was above the
  // maximum 3 and nothing could be entered.
  const FIELD_LENGTHS negative = FieldLengths(Signed16(-100, 100, 1), 4, 3);
  EXPECT_EQ(negative.minimum, 0);
  EXPECT_EQ(negative.maximum, 4);
  const FIELD_LENGTHS positive = FieldLengths(Unsigned8(10, 200, 1), 2, 3);
  EXPECT_EQ(positive.minimum, 2);
  EXPECT_EQ(positive.maximum, 3);
}

}  // namespace
