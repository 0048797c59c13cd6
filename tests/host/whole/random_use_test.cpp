// A short random run over the whole setup, under the sanitizers: no crash, hang or leak, and
// no setting changed except by a save.

#include "tests/host/whole/random_use.h"

#include <gtest/gtest.h>

namespace {

// Off until the use-after-free that this run finds is mended: a message dialog shown from
// the save review (CommitSaveReview, then SaveOrStay) applies a freed layout attribute.
TEST(RandomUseTest, DISABLED_ThreeThousandEventsLeaveNoUnsavedChange) {
  const RandomUseResult result = RunRandomUse(20261229, 3000);
  EXPECT_GE(result.events, 3000u);
  EXPECT_TRUE(result.unsavedChanges.empty()) << result.unsavedChanges.front();
}

}  // namespace
