// A key that opens a dialog in the same pass of the main loop as a pending relayout of the
// shown page (a driver changed its forms just before): the dialog stays on top and answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/model/form_pages.h"
#include "tests/host/frontend/pages/whole_script.h"

namespace {

using namespace whole_script;

using DialogOverRebuildTest = WholeSetupWithBootOptions;

TEST_F(DialogOverRebuildTest, TheBootMenuOpenedOverTheDashboardStaysAndBootsTheChosenLine) {
  std::vector<WholeStep> script = {WholeStep::Wait(kSettle)};
  // The dashboard shows; F8 arrives with the request to lay the dashboard out again.
  script.push_back(WholeStep::Call([&] {
    setup_.Firmware().ConIn().PushKey(0, kScanF8);
    gFormPages.rebuildRequested = 1;
  }));
  script.push_back(WholeStep::Wait(kSettle));
  // Enter reaches the menu's list, whose first line is the first entry, Alpha.
  Key(script, kEnter, 0);
  ASSERT_EQ(setup_.Run(script), EFI_SUCCESS);
  EXPECT_EQ(BootLines(), std::vector<std::string>{"boot: Boot0021, entry 0 of the boot menu\n"});
}

}  // namespace
