// The tab strip of Advanced Mode shows the tab that owns the page shown, however the page was
// reached, and no tab looks as if the pointer were on it after the pointer has gone.

#include <gtest/gtest.h>

#include <vector>

#include "frontend/layout/node_ids.h"
#include "frontend/pages/advanced_mode.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/base/control.h"

namespace {

using namespace whole_script;

constexpr UINT16 kScanF3 = 0x0D;
constexpr UINT16 kScanF4 = 0x0E;
constexpr UINT16 kScanEsc = 0x17;
constexpr UINT16 kTuningFormId = 10009;
constexpr UINT16 kAdvancedFormId = 10010;
constexpr UINT16 kBootFormId = 10015;
constexpr UINT16 kPowerDeliveryFormId = 10038;  // a page under Tuning
constexpr UINT32 kAdvancedTab = 3;
constexpr UINT32 kBootTab = 5;
// The ninth favourite of the board's defaults, the first on Power Delivery, in the list on the
// right of My Favorites (entries 40 pixels apart).
constexpr UINT32 kListX = 720;
constexpr UINT32 kNinthEntryY = 98 + 8 * 40;

struct TAB_LOOKS {
  std::vector<UINT16> marked;
  std::vector<UINT16> hovered;
};

// The form ids of the tabs drawn as marked and as under the pointer.
TAB_LOOKS Looks() {
  TAB_LOOKS looks;
  PAGE_NODE* tabs = FindNodeById(gAdvancedMode.root, advanced_node::Tabs);
  for (PAGE_NODE* tab = tabs != nullptr ? tabs->firstChild : nullptr; tab != nullptr; tab = tab->nextSibling) {
    if (tab->widget == nullptr || !HasItem(tab)) continue;
    const UINT16 formId = static_cast<const TAB_RECORD*>(tab->item->record)->formId16;
    if (tab->widget->GetNode()->IsHighlighted()) looks.marked.push_back(formId);
    if (tab->widget->hover != 0) looks.hovered.push_back(formId);
  }
  return looks;
}

// The Advanced tab's page makes rows anew on each visit, also on the way back from one of its
// sub-pages; the Boot tab clicked after it is the only one under the pointer. From Boot, a
// favourite on a page under Tuning is jumped to: Tuning's tab is the one marked, and Right goes
// on from it.
TEST(TabHighlightTest, TheStripMarksTheTabOfThePageShownAndOnlyTheTabUnderThePointerLooksHovered) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  TAB_LOOKS onBoot;
  TAB_LOOKS afterJump;
  UINT16 shownAfterJump = 0;
  UINT16 shownAfterRight = 0;
  std::vector<WholeStep> script = ToAdvancedMode();
  Click(script, TabX(kAdvancedTab), kTabY);
  Key(script, kEnter, 0);
  Key(script, 0, kScanEsc);
  Click(script, TabX(kBootTab), kTabY);
  script.push_back(WholeStep::Call([&] { onBoot = Looks(); }));
  Key(script, 0, kScanF3);
  Click(script, kListX, kNinthEntryY);
  Key(script, 0, kScanF4);
  script.push_back(WholeStep::Call([&] {
    afterJump = Looks();
    shownAfterJump = gAdvancedMode.currentFormId;
  }));
  Key(script, 0, kScanRight);
  script.push_back(WholeStep::Call([&] { shownAfterRight = gAdvancedMode.currentFormId; }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  const std::vector<UINT16> boot{kBootFormId};
  EXPECT_EQ(onBoot.marked, boot);
  EXPECT_EQ(onBoot.hovered, boot) << "the Advanced tab no longer shows the pointer";
  ASSERT_EQ(shownAfterJump, kPowerDeliveryFormId);
  EXPECT_EQ(afterJump.marked, std::vector<UINT16>{kTuningFormId});
  EXPECT_EQ(shownAfterRight, kAdvancedFormId) << "the tab after Tuning";
}

}  // namespace
