// Deleting a boot option on the Boot tab of Advanced Mode: the page is shown again with its
// boot-priority rows made anew, in the look of the page's other rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/boot/boot_options.h"
#include "frontend/layout/node_ids.h"
#include "frontend/model/form_pages.h"
#include "frontend/pages/advanced_mode.h"
#include "tests/host/frontend/pages/whole_script.h"

namespace {

using namespace whole_script;

// Alpha, Beta and Gamma (Boot0021 to Boot0023) exist before the board's forms are installed, so
// that its delete question offers them from the start.
class DeleteOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    whole_script::WriteAlphaBetaGamma(setup_.Firmware().Variables());
    ASSERT_NO_FATAL_FAILURE(setup_.Start());
    collation_.protocol.MetaiMatch = boot_test::FakeCollation::Match;
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &EFI_UNICODE_COLLATION_PROTOCOL::kGuid2, EFI_NATIVE_INTERFACE,
                                            &collation_.protocol),
              EFI_SUCCESS);
    ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  }
  void TearDown() override { FreeBootAndDriverOptions(); }

  WholeSetup setup_;
  boot_test::FakeCollation collation_;
};

constexpr UINT16 kBootFormId = 10015;
constexpr UINT32 kBootTab = 5;
constexpr UINT16 kScanDown = 0x02;

PAGE_NODE* BootList() {
  PAGE_NODE* page = FindFormPageById(kBootFormId);
  return page != nullptr ? FindNodeById(page, advanced_node::ControlList) : nullptr;
}

// The rows of the boot-priority list: one-of rows of the boot order slot.
std::vector<PAGE_NODE*> PriorityRows() {
  std::vector<PAGE_NODE*> rows;
  for (PAGE_NODE* row = BootList() != nullptr ? BootList()->firstChild : nullptr; row != nullptr;
       row = row->nextSibling) {
    const CONTROL_RECORD* control = HasItem(row) && row->item->IsEngine() ? row->item->Control() : nullptr;
    if (control != nullptr && row->item->ownsControlCopy && control->Type == CONTROL_TYPE_POPUP) rows.push_back(row);
  }
  return rows;
}

TEST_F(DeleteOptionTest, TheBootPageShowsAgainWithTheOptionsLeftInItsOwnLook) {
  size_t before = 0;
  size_t after = 0;
  UINT32 firstRowBefore = 0;
  UINT32 firstRowAfter = 0;
  UINT16 bootPage = 0;
  UINT16 enginePage = 0;
  bool deleted = false;
  std::vector<WholeStep> script = ToAdvancedMode();
  Click(script, TabX(kBootTab), kTabY);
  script.push_back(WholeStep::Call([&] {
    before = PriorityRows().size();
    if (before != 0) firstRowBefore = PriorityRows().front()->nodeId;
    bootPage = FindFormPageById(kBootFormId)->item->enginePageId;
  }));
  // The second choice of "Delete Boot Option", the first option it offers; setup says so in a
  // box of one button.
  Key(script, 0, kScanEnd);
  Key(script, 0, kScanUp);
  Key(script, kEnter, 0);
  Key(script, 0, kScanDown);
  Key(script, kEnter, 0);
  Key(script, kEnter, 0);
  script.push_back(WholeStep::Wait(kSettle));
  script.push_back(WholeStep::Call([&] {
    deleted = FindBootOption(0x21) == nullptr || FindBootOption(0x22) == nullptr || FindBootOption(0x23) == nullptr;
    after = PriorityRows().size();
    if (after != 0) firstRowAfter = PriorityRows().front()->nodeId;
    enginePage = gFormPages.currentEnginePage;
  }));
  ASSERT_EQ(setup_.Run(script), EFI_SUCCESS);
  ASSERT_EQ(before, 3u);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(after, 2u) << "no row of the deleted option, none twice";
  EXPECT_EQ(firstRowAfter, firstRowBefore) << "the new rows have the page's look";
  EXPECT_EQ(enginePage, bootPage);
}

}  // namespace
