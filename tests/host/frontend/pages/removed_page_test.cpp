// A form page whose form set was withdrawn leaves the Advanced Mode tree at the next visit of
// a page: its nodes are freed, and what held them finds nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/forms/tables/records.h"
#include "frontend/model/form_pages.h"
#include "frontend/pages/advanced_mode.h"
#include "tests/host/frontend/pages/whole_script.h"

namespace {

using namespace whole_script;

constexpr UINT16 kScanEsc = 0x17;
constexpr UINT16 kCpuFormId = 10011;  // the first link of the Advanced tab
constexpr UINT32 kTuningTab = 2;
constexpr UINT32 kAdvancedTab = 3;

bool Listed(const PAGE_NODE* page) {
  PAGE_NODE** pages = gFormPages.dynamicPages;
  return std::find(pages, pages + gFormPages.dynamicPageCount, page) != pages + gFormPages.dynamicPageCount;
}

TEST(RemovedPageTest, AWithdrawnPageIsFreedAndItsHoldsFindNothing) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  PAGE_HOLD hold;
  PAGE_RECORD* record = nullptr;
  UINT64 handle = 0;
  bool builtAndListed = false;
  bool goneFromTree = false;
  bool holdCleared = false;
  bool goneFromList = false;
  const PAGE_NODE* removed = nullptr;
  UINT16 shownAgain = 0;
  std::vector<WholeStep> script = ToAdvancedMode();
  Click(script, TabX(kAdvancedTab), kTabY);
  Key(script, kEnter, 0);
  Key(script, 0, kScanEsc);
  // The engine marks a withdrawn form set's pages as having none.
  script.push_back(WholeStep::Call([&] {
    PAGE_NODE* page = FindFormPageById(kCpuFormId);
    builtAndListed = page != nullptr && Listed(page);
    if (page == nullptr) return;
    HoldPage(&hold, page);
    removed = page;
    record = page->item->Page();
    handle = record->Handle;
    record->Handle = kRemovedFormSet;
  }));
  Click(script, TabX(kTuningTab), kTabY);
  script.push_back(WholeStep::Call([&] {
    goneFromTree = FindFormPageById(kCpuFormId) == nullptr;
    holdCleared = hold.page == nullptr;
    goneFromList = !Listed(removed);
    // The form set comes back: its page is built again on its next visit.
    if (record != nullptr) record->Handle = handle;
  }));
  Click(script, TabX(kAdvancedTab), kTabY);
  Key(script, kEnter, 0);
  script.push_back(WholeStep::Call([&] { shownAgain = gAdvancedMode.currentFormId; }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  ReleasePageHold(&hold);
  ASSERT_TRUE(builtAndListed);
  EXPECT_TRUE(goneFromTree);
  EXPECT_TRUE(goneFromList);
  EXPECT_TRUE(holdCleared) << "freeing the page cleared the hold on it";
  EXPECT_EQ(shownAgain, kCpuFormId);
}

}  // namespace
