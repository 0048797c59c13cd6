// The rows of a generated list (the boot override) are made anew each time their page shows;
// they still start the entry they stand for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/frontend/pages/whole_script.h"

namespace {

using namespace whole_script;

using BootOverrideTest = WholeSetupWithBootOptions;

// The override's rows are made anew whenever the Exit tab shows; they must still start their
// entry, on the first visit and on a later one.
TEST_F(BootOverrideTest, EnterOnAnOverrideRowBootsItsEntryOnEveryVisit) {
  const UINT32 exitTab = 7;
  std::vector<WholeStep> script = ToAdvancedMode();
  for (int visit = 0; visit < 2; ++visit) {
    Click(script, TabX(1), kTabY);
    Click(script, TabX(exitTab), kTabY);
    // The last row launches the shell; the one above it is the last entry, Gamma.
    Key(script, 0, kScanEnd);
    Key(script, 0, kScanUp);
    Key(script, kEnter, 0);
  }
  ASSERT_EQ(setup_.Run(script), EFI_SUCCESS);
  const std::vector<std::string> gamma(2, "boot: Boot0023, entry 2 of the boot menu\n");
  EXPECT_EQ(BootLines(), gamma);
}

}  // namespace
