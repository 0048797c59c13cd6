// The tab strip of Advanced Mode shows the tab that owns the page shown, however the page was
// reached.

#include <gtest/gtest.h>

#include <vector>

#include "frontend/layout/node_ids.h"
#include "frontend/pages/advanced_mode.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/tree/render_node.h"

namespace {

using namespace whole_script;

constexpr UINT16 kScanF3 = 0x0D;
constexpr UINT16 kScanF4 = 0x0E;
constexpr UINT16 kTuningFormId = 10009;
constexpr UINT16 kAdvancedFormId = 10010;
constexpr UINT16 kPowerDeliveryFormId = 10038;  // a page under Tuning
// The ninth favourite of the board's defaults, the first on Power Delivery, in the list on the
// right of My Favorites (entries 40 pixels apart).
constexpr UINT32 kListX = 720;
constexpr UINT32 kNinthEntryY = 98 + 8 * 40;

// The form ids of the tabs drawn as highlighted.
std::vector<UINT16> HighlightedTabs() {
  std::vector<UINT16> ids;
  PAGE_NODE* tabs = FindNodeById(gAdvancedMode.root, advanced_node::Tabs);
  for (PAGE_NODE* tab = tabs != nullptr ? tabs->firstChild : nullptr; tab != nullptr; tab = tab->nextSibling) {
    CRenderNode* render = tab->RenderNode();
    if (render != nullptr && render->IsHighlighted() && HasItem(tab))
      ids.push_back(static_cast<const TAB_RECORD*>(tab->item->record)->formId16);
  }
  return ids;
}

// From the Advanced tab, a favourite on a page of Tuning is jumped to: Tuning's tab is the one
// highlighted, and Right goes on from it.
TEST(TabHighlightTest, AJumpToAFavouriteHighlightsTheTabThatOwnsItsPage) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  std::vector<UINT16> onAdvanced;
  std::vector<UINT16> afterJump;
  UINT16 shownAfterJump = 0;
  UINT16 shownAfterRight = 0;
  std::vector<WholeStep> script = ToAdvancedMode();
  Click(script, TabX(3), kTabY);
  script.push_back(WholeStep::Call([&] { onAdvanced = HighlightedTabs(); }));
  Key(script, 0, kScanF3);
  Click(script, kListX, kNinthEntryY);
  Key(script, 0, kScanF4);
  script.push_back(WholeStep::Call([&] {
    afterJump = HighlightedTabs();
    shownAfterJump = gAdvancedMode.currentFormId;
  }));
  Key(script, 0, kScanRight);
  script.push_back(WholeStep::Call([&] { shownAfterRight = gAdvancedMode.currentFormId; }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  EXPECT_EQ(onAdvanced, std::vector<UINT16>{kAdvancedFormId});
  ASSERT_EQ(shownAfterJump, kPowerDeliveryFormId);
  EXPECT_EQ(afterJump, std::vector<UINT16>{kTuningFormId});
  EXPECT_EQ(shownAfterRight, kAdvancedFormId) << "the tab after Tuning";
}

}  // namespace
