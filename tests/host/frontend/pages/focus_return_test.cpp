// A tab whose rows are made anew on each visit gives the focus back to the row it left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/frontend/pages/whole_script.h"

namespace {

using namespace whole_script;

using FocusReturnTest = WholeSetupWithBootOptions;

// The rows are made anew when the tab comes back; the focus returns to the entry it was on
// (the third of rows that share one control), not to the page's first row.
TEST_F(FocusReturnTest, BackOnTheTabTheFocusIsOnTheEntryItLeft) {
  const UINT32 exitTab = 7;
  std::vector<WholeStep> script = ToAdvancedMode();
  Click(script, TabX(exitTab), kTabY);
  Key(script, 0, kScanEnd);
  Key(script, 0, kScanUp);
  Click(script, TabX(1), kTabY);
  Click(script, TabX(exitTab), kTabY);
  Key(script, kEnter, 0);
  ASSERT_EQ(setup_.Run(script), EFI_SUCCESS);
  EXPECT_EQ(BootLines(), std::vector<std::string>{"boot: Boot0023, entry 2 of the boot menu\n"});
}

}  // namespace
