// The driver health page of the whole setup over the board's sick storage driver: the page
// that lists a driver's controllers is made again each time it opens, under its back row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/drivers/sick_driver.h"
#include "board/drivers/test_devices.h"
#include "engine/core/util/memory.h"
#include "engine/forms/health/driver_health.h"
#include "frontend/model/control_items.h"
#include "frontend/model/page_node.h"
#include "frontend/model/refresh.h"
#include "frontend/pages/advanced_mode.h"
#include "tests/host/whole/whole_setup.h"

namespace {

constexpr UINT16 kHealthFormId = 10050;

struct HealthRows {
  bool headedByBackRow = false;
  std::vector<const CONTROL_RECORD*> controllers;
};

// Opens the driver's controller page as its link on the Advanced tab does, and reads it.
HealthRows OpenHealthPage() {
  HealthRows rows;
  PAGE_RECORD* record = nullptr;
  EXPECT_EQ(FindPageByFormId(kHealthFormId, &record), EFI_SUCCESS);
  if (record == nullptr) return rows;
  GoToFormPageIndex(static_cast<UINT16>(record->PageNumber));
  PAGE_NODE* page = FindFormPageNode(static_cast<UINT16>(record->PageNumber));
  EXPECT_NE(page, nullptr);
  if (page == nullptr) return rows;
  PAGE_NODE* list = FindControlListNode(page);
  if (list == nullptr || list->firstChild == nullptr) return rows;
  rows.headedByBackRow = list->firstChild->nodeId == cell_id::kListHeader;
  for (PAGE_NODE* row = list->firstChild; row != nullptr; row = row->nextSibling) {
    // The controllers' links; the list's hidden count question has a row of its own.
    if (HasItem(row) && row->item->IsEngine() && row->item->kind == ITEM_CONTROL_ROW &&
        row->item->Control()->Type == CONTROL_TYPE_SUBMENU) {
      rows.controllers.push_back(row->item->Control());
    }
  }
  return rows;
}

TEST(HealthPageTest, ListsEachControllerOnceAndShowsTheStateAfterARepair) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  setup.Firmware().Variables().Write(kBoardTestDevicesName, kBoardTestDevicesGuid, 7, {0, 1});
  ASSERT_EQ(InstallSickDriver(nullptr), EFI_SUCCESS);
  ASSERT_EQ(WriteHealthDriverCount(), EFI_SUCCESS);

  HealthRows first, again, repaired;
  std::u16string repairedText;
  ASSERT_EQ(setup.Run({WholeStep::Call(
                [&] {
                  ASSERT_EQ(RebuildDriverHealthList(0), EFI_SUCCESS);
                  first = OpenHealthPage();
                  again = OpenHealthPage();
                  // The controller needs a repair; afterwards its link leads to the page again.
                  RunDriverHealthAction(nullptr, 0);
                  repaired = OpenHealthPage();
                  CHAR16* text = GetDriverHealthControllerText(gDriverHealthList);
                  if (text != nullptr) repairedText = text;
                  IgnoreStatus(FreePoolAndClear(&text));
                },
                "health")}),
            EFI_SUCCESS);

  // The page's back row stays its list's header, so each opening replaces the rows it made
  // the time before rather than adding to them.
  EXPECT_TRUE(first.headedByBackRow);
  EXPECT_EQ(first.controllers.size(), 3u);
  EXPECT_EQ(again.controllers.size(), 3u);
  EXPECT_EQ(repaired.controllers.size(), 3u);
  EXPECT_TRUE(repaired.headedByBackRow);
  EXPECT_EQ(InstalledSickDriver()->Repairs(), 1u);
  EXPECT_EQ(repairedText, u"Sick Controller     Healthy");
}

}  // namespace
