// Random runs over the whole setup, under the sanitizers: no crash, hang or leak, and no
// setting changed except by a save. Each row is a seed and the length of its stream: a
// stream that once found a fault, long enough to reach it. Each row needs a process of its
// own (ctest runs them so), as the driver stays resident after its first fixture.

#include "tests/host/whole/random_use.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/protocols/setup_variables.h"
#include "update/ui/network_stack.h"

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
    // A confirmed internet update turns the network items on in "Setup" at once, with its
    // own request for the updater.
    {6, 44000, "network items turned on taken for a changed setting"},
};

// The one write to "Setup" outside a save that the check lets through: a confirmed internet
// update's byte that turns the network items on, next to its request for the updater.
TEST(RandomUseCheckTest, AllowsOnlyTheUpdatesNetworkByte) {
  constexpr UINT32 kStored = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
  const std::vector<UINT8> setup(457, 0);
  const auto with = [&setup](std::initializer_list<std::pair<size_t, UINT8>> bytes) {
    std::vector<UINT8> data = setup;
    for (const auto& [offset, value] : bytes) data[offset] = value;
    return data;
  };
  const std::vector<FakeVariables::Variable> before = {{u"Setup", kSetupVariableGuid, kStored, setup}};
  struct Case {
    const char* what;
    std::vector<UINT8> setupAfter;
    bool updateRequested;
    bool reported;
  };
  const Case cases[] = {
      {"network byte on, with the request", with({{kSetupNetworkOffset, kSetupNetworkEnabled}}), true, false},
      {"network byte on, no request", with({{kSetupNetworkOffset, kSetupNetworkEnabled}}), false, true},
      {"network byte to another value", with({{kSetupNetworkOffset, 5}}), true, true},
      {"another byte along with it", with({{kSetupNetworkOffset, kSetupNetworkEnabled}, {12, 1}}), true, true},
      {"another byte alone", with({{12, 1}}), true, true},
  };
  for (const Case& c : cases) {
    std::vector<FakeVariables::Variable> after = {{u"Setup", kSetupVariableGuid, kStored, c.setupAfter}};
    if (c.updateRequested) after.push_back({u"EnterQivUpdate", kSetupVariableGuid, kStored, {1}});
    std::vector<std::string> changes;
    CompareStores(before, after, 1, &changes);
    EXPECT_EQ(!changes.empty(), c.reported) << c.what;
  }
}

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
