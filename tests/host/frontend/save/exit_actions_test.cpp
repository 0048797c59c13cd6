// The exit actions over the whole setup: where the focus and the pages stand after the
// defaults, what F10 does with a dragged boot order, the pointer under the progress box, and
// the on-screen keyboard after Advanced Mode is left without saving.

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "board/drivers/screen_keyboard.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "frontend/board/board_data.h"
#include "frontend/board/oc_readouts.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/dialogs/progress_dialog.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/osk/keyboard_host.h"
#include "frontend/pages/advanced_mode.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/focus.h"

namespace {

using namespace whole_script;

constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanF5 = 0x0F;
constexpr UINT16 kScanF10 = 0x14;
constexpr UINT16 kScanEsc = 0x17;
constexpr UINT32 kAdvancedTab = 3;

std::vector<UINT16> CachedBootOrder() {
  UINTN size = 0;
  auto* order = static_cast<UINT16*>(GetCachedVariableCopy(slot::kBootOrder, &size));
  std::vector<UINT16> copy(order, order + (order != nullptr ? size / sizeof(UINT16) : 0));
  IgnoreStatus(FreePoolAndClear(&order));
  return copy;
}

// A drag that has not reached the cache yet: the cached order turned round.
void PendReversedBootOrder() {
  std::vector<UINT16> order = CachedBootOrder();
  std::reverse(order.begin(), order.end());
  IgnoreStatus(FreePoolAndClear(&gDraggedOrders.bootOrder));
  gDraggedOrders.bootOrder = static_cast<UINT16*>(PoolAllocZero(order.size() * sizeof(UINT16)));
  if (gDraggedOrders.bootOrder == nullptr) return;
  memcpy(gDraggedOrders.bootOrder, order.data(), order.size() * sizeof(UINT16));
  gDraggedOrders.bootOrderSize = order.size() * sizeof(UINT16);
}

// The item of the node whose widget has the focus, in the tree shown.
const PAGE_ITEM* FocusedItem() {
  CPointerRouter* router = CPointerRouter::Existing();
  CRenderNode* focused = router != nullptr ? router->Focus()->FocusedNode() : nullptr;
  const PAGE_ITEM* found = nullptr;
  PAGE_NODE* page = CurrentPage();
  if (focused == nullptr || page == nullptr) return nullptr;
  ForEachPreOrder(page, [&](PAGE_NODE* node) {
    if (found == nullptr && node->RenderNode() == focused && HasItem(node)) found = node->item;
    return found == nullptr;
  });
  return found;
}

UINTN ContentChildren() {
  CRenderNode* content = CRootComponent::Instance()->ContentNode();
  UINTN count = 0;
  for (CRenderNode* child = content != nullptr ? content->GetFirstChild() : nullptr; child != nullptr;
       child = child->GetNextSibling()) {
    ++count;
  }
  return count;
}

struct SEEN {
  // Defaults on the easy-mode page.
  bool easyShown = false, easyOnOwnItem = false, pendingDropped = false;
  UINT8 modeSnapshot = 0xFF, modeByte = 0;
  // Defaults on an Advanced Mode row.
  const PAGE_ITEM* rowBefore = nullptr;
  const PAGE_ITEM* tab = nullptr;
  const PAGE_ITEM* focusedAfter = nullptr;
  // F10 over a dragged order.
  std::vector<UINT16> reversed, cachedAfterF10;
  // The progress box.
  std::optional<UINT32> inputWhileUp, inputAfter;
  // The keyboard.
  UINTN panelsBefore = 0, panelsAfter = 0;
  bool keyboardShownBefore = false;
  bool keyboardShownOnFrontPage = true, frontPageShown = false;
};

TEST(ExitActionsTest, DefaultsFocusF10ProgressAndKeyboardLeaveEachThingWhereItBelongs) {
  WholeSetup setup;
  // The board's keyboard driver, which the front end hosts.
  ASSERT_NO_FATAL_FAILURE(setup.Start([] { EXPECT_EQ(InstallScreenKeyboard(), EFI_SUCCESS); }));
  WriteAlphaBetaGamma(setup.Firmware().Variables());
  SEEN seen;
  std::vector<WholeStep> script = {WholeStep::Wait(500'000)};
  // The easy-mode page comes first: F5 there, with a drag pending.
  script.push_back(WholeStep::Call([] {
    PendReversedBootOrder();
    gModeSnapshot = 0xFF;
  }));
  Key(script, 0, kScanF5);
  Key(script, kEnter, 0);
  script.push_back(WholeStep::Call([&seen] {
    PAGE_NODE* easy = gFixedPages.easyModePage;
    seen.easyShown = easy != nullptr && CurrentPage() == easy && gFormPages.currentFormPage == easy;
    seen.easyOnOwnItem = easy != nullptr && gFormPages.focusItem == easy->item;
    seen.pendingDropped = gDraggedOrders.bootOrder == nullptr;
    seen.modeSnapshot = gModeSnapshot;
    UINT8 count = 0;
    IgnoreStatus(GetBoardSetupByte(&seen.modeByte, &count));
  }));
  // Advanced Mode: a row of the Advanced tab, then F5 and Ok.
  Key(script, 0, kScanF7);
  Click(script, TabX(kAdvancedTab), kTabY);
  Key(script, 0, kScanDown);
  script.push_back(WholeStep::Call([&seen] { seen.rowBefore = FocusedItem(); }));
  Key(script, 0, kScanF5);
  Key(script, kEnter, 0);
  script.push_back(WholeStep::Call([&seen] {
    seen.tab = gAdvancedMode.lastNavigationItem;
    seen.focusedAfter = FocusedItem();
  }));
  // F10 with a drag pending: the review opens over the cache that holds the drag.
  script.push_back(WholeStep::Call([&seen] {
    PendReversedBootOrder();
    seen.reversed.assign(gDraggedOrders.bootOrder, gDraggedOrders.bootOrder + gDraggedOrders.bootOrderSize / 2);
  }));
  Key(script, 0, kScanF10);
  script.push_back(WholeStep::Call([&seen] {
    seen.cachedAfterF10 = CachedBootOrder();
    IgnoreStatus(FreePoolAndClear(&gDraggedOrders.bootOrder));
    gDraggedOrders.bootOrderSize = 0;
  }));
  Key(script, 0, kScanEsc);
  // A progress box opened and closed by a caller.
  script.push_back(WholeStep::Call([&seen, &setup] {
    void* box = nullptr;
    IgnoreStatus(UpdateProgressDialog(static_cast<UINTN>(ProgressAction::Open), u"Title", u"Text", 0, &box));
    seen.inputWhileUp = setup.Pointer().InputMode();
    IgnoreStatus(UpdateProgressDialog(static_cast<UINTN>(ProgressAction::Close), nullptr, nullptr, 0, &box));
    seen.inputAfter = setup.Pointer().InputMode();
  }));
  script.push_back(WholeStep::Wait(kSettle));
  // The keyboard switched on, then Esc and Ok: Advanced Mode is left for the front page.
  script.push_back(WholeStep::Call([&seen] {
    IgnoreStatus(UpdateOnScreenKeyboardForPage());
    seen.keyboardShownBefore = KeyboardShown();
    seen.panelsBefore = ContentChildren();
  }));
  script.push_back(WholeStep::Wait(kSettle));
  Key(script, 0, kScanEsc);
  Key(script, kEnter, 0);
  script.push_back(WholeStep::Call([&seen] {
    seen.frontPageShown = CurrentPage() != nullptr && CurrentPage() == gFixedPages.frontPage;
    seen.keyboardShownOnFrontPage = KeyboardShown();
    // Switched on again, the keyboard comes back in the panel it had.
    IgnoreStatus(UpdateOnScreenKeyboardForPage());
    seen.panelsAfter = ContentChildren();
    IgnoreStatus(UpdateOnScreenKeyboardForPage());
  }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);

  EXPECT_TRUE(seen.easyShown) << "defaults on the easy-mode page stay there";
  EXPECT_TRUE(seen.easyOnOwnItem);
  EXPECT_TRUE(seen.pendingDropped) << "the defaults throw a dragged order away";
  EXPECT_EQ(seen.modeSnapshot, seen.modeByte) << "the tuning mode is judged against the defaults";

  ASSERT_NE(seen.rowBefore, nullptr);
  ASSERT_NE(seen.tab, nullptr) << "the click on the tab chose the page";
  EXPECT_NE(seen.rowBefore, seen.tab);
  EXPECT_EQ(seen.focusedAfter, seen.tab) << "Advanced Mode comes back on the tab that chose its page";

  ASSERT_GE(seen.reversed.size(), 2u);
  EXPECT_EQ(seen.cachedAfterF10, seen.reversed) << "F10 puts the dragged order into the cache";

  EXPECT_EQ(seen.inputWhileUp, std::optional<UINT32>(pointer_mode::kInputIgnored));
  EXPECT_EQ(seen.inputAfter, std::optional<UINT32>(pointer_mode::kInputActive));

  EXPECT_TRUE(seen.keyboardShownBefore) << "the board's keyboard was switched on";
  EXPECT_TRUE(seen.frontPageShown);
  EXPECT_FALSE(seen.keyboardShownOnFrontPage);
  EXPECT_GT(seen.panelsBefore, 0u);
  EXPECT_EQ(seen.panelsAfter, seen.panelsBefore) << "no second keyboard panel";
}

}  // namespace
