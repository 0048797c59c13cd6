// The tab row of Advanced Mode answers the arrow keys however a tab was reached.

#include <gtest/gtest.h>

#include <vector>

#include "frontend/layout/node_ids.h"
#include "frontend/pages/advanced_mode.h"
#include "tests/host/frontend/pages/whole_script.h"

namespace {

using namespace whole_script;

std::vector<UINT16> TabFormIds() {
  std::vector<UINT16> ids;
  PAGE_NODE* tabs = FindNodeById(gAdvancedMode.root, advanced_node::Tabs);
  for (PAGE_NODE* tab = tabs != nullptr ? tabs->firstChild : nullptr; tab != nullptr; tab = tab->nextSibling) {
    if (HasItem(tab) && tab->item->kind == ITEM_FORM_LINK)
      ids.push_back(static_cast<const TAB_RECORD*>(tab->item->record)->formId16);
  }
  return ids;
}

// A page with a row that is made anew on each visit used to leave the tabs out of the focus
// list: Right then found no next tab and showed the same one again and again.
TEST(AdvancedModeTabsTest, RightWalksEveryTabAndWrapsAfterAClickOnATab) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  std::vector<UINT16> tabs;
  std::vector<UINT16> shown;
  std::vector<WholeStep> script = ToAdvancedMode();
  script.push_back(WholeStep::Call([&] { tabs = TabFormIds(); }));
  Click(script, TabX(1), kTabY);
  script.push_back(WholeStep::Call([&] { shown.push_back(gAdvancedMode.currentFormId); }));
  for (int step = 0; step < 8; ++step) {
    Key(script, 0, kScanRight);
    script.push_back(WholeStep::Call([&] { shown.push_back(gAdvancedMode.currentFormId); }));
  }
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  ASSERT_EQ(tabs.size(), 8u);
  std::vector<UINT16> expected;
  for (size_t step = 0; step <= 8; ++step) expected.push_back(tabs[(1 + step) % tabs.size()]);
  EXPECT_EQ(shown, expected);
}

}  // namespace
