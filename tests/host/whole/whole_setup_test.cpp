// The whole setup over the fake firmware: it starts on the board's pages, draws whole frames
// at 1024x768, answers keys and the pointer, and leaves with the settings as they were.

#include "tests/host/whole/whole_setup.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr UINT16 kScanDown = 0x02;

TEST(WholeSetupTest, EntersTheBoardsPagesAndAnswersKeysAndThePointer) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  ASSERT_EQ(setup.Run({WholeStep::Scan(kScanDown, "down"), WholeStep::Move(700, 300, "move")}), EFI_SUCCESS);
  ASSERT_EQ(setup.Screen().Width(), 1024u);
  const WholeStepCost* entry = setup.Cost("entry");
  ASSERT_NE(entry, nullptr);
  EXPECT_GE(entry->pixelsSent, 1024u * 768u) << "the first frame covers the screen";
  EXPECT_GT(setup.Cost("down")->pixelsSent, 0u);
  EXPECT_GT(setup.Cost("move")->pixelsSent, 0u) << "the pointer is drawn where it went";
}

// Setup is entered again whenever a boot finds nothing, and builds its pages anew each time:
// what it holds once a session is over stays the same however often that happens (the rows of
// a list, which own copies of its control, went with the session before).
TEST(WholeSetupTest, EnteringAgainHoldsNoMoreThanTheSessionBefore) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  std::vector<UINTN> held;
  for (int session = 0; session < 4; ++session) {
    ASSERT_EQ(setup.Run({WholeStep::Scan(kScanDown, "down")}), EFI_SUCCESS);
    held.push_back(setup.Firmware().Pool().LiveBytes());
  }
  EXPECT_EQ(held[3], held[1]) << "held after the second session: " << held[1]
                              << " bytes, after the fourth: " << held[3];
}

}  // namespace
