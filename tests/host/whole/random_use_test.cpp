// Random runs over the whole setup, under the sanitizers: no crash, hang or leak, and no
// setting changed except by a save. Each row is a seed and the length of its stream: a
// stream that once found a fault, long enough to reach it. Each row needs a process of its
// own (ctest runs them so), as the driver stays resident after its first fixture.

#include "tests/host/whole/random_use.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct RandomRow {
  UINT64 seed;
  UINT64 events;
  const char* found;  // what the stream once hit
};

// Short enough for every test run.
const RandomRow kRows[] = {
    // A first session without a save: entry publishes the access level it granted and the
    // Secure Boot key classes, volatile state and not settings.
    {6, 35, "volatile state taken for a changed setting"},
    // Opening a sub-page builds its back row, a control row of the front end's own, which
    // was once styled as if its record were an engine control.
    {3, 300, "back row read as an engine control"},
};

// Streams of several minutes under the sanitizers each, left out of the routine runs: run
// them with --gtest_also_run_disabled_tests --gtest_filter='DISABLED_Long*SeedN', one a
// process, or as `./dev random --seed N --events E`.
const RandomRow kLongRows[] = {
    // A save that fails from the change review shows its error in a nested loop; F10 there
    // builds the review again and frees the page the error box was to show again.
    {20261229, 3000, "page shown again after a nested loop freed it"},
    // "Save Values as User Defaults", confirmed, writes its snapshot at once.
    {210, 4077, "user defaults taken for a changed setting"},
    // The update utility's progress bar was once given a text where it reads a percentage.
    {212, 4000, "progress bar read past a two-byte text"},
};

void PrintTo(const RandomRow& row, std::ostream* out) {
  *out << "seed " << row.seed << ", " << row.events << " events";
}

class RandomUseTest : public ::testing::TestWithParam<RandomRow> {};

TEST_P(RandomUseTest, LeavesNoUnsavedChange) {
  const RandomRow& row = GetParam();
  const RandomUseResult result = RunRandomUse(row.seed, row.events);
  EXPECT_GE(result.events, row.events) << row.found;
  EXPECT_TRUE(result.unsavedChanges.empty()) << row.found << ": " << result.unsavedChanges.front();
}

std::string RowName(const ::testing::TestParamInfo<RandomRow>& info) {
  return "Seed" + std::to_string(info.param.seed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomUseTest, ::testing::ValuesIn(kRows), RowName);
INSTANTIATE_TEST_SUITE_P(DISABLED_Long, RandomUseTest, ::testing::ValuesIn(kLongRows), RowName);

}  // namespace
