// The tuning page's voltage rows show the board's live figure between prompt and value; the
// prompt gives the figure its room. Rows without a figure keep their look. A favourite's row on
// the favourites tab is the row of its own page, figure included.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/ifr/ifr_access.h"
#include "frontend/layout/node_ids.h"
#include "frontend/model/control_items.h"
#include "frontend/pages/advanced_mode.h"
#include "frontend/pages/control_rows.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/widgets/buttons/labeled_image.h"

namespace {

using namespace whole_script;

constexpr UINT16 kCpuCoreVoltagePrompt = 1810;
constexpr UINT16 kMemoryProfilePrompt = 1814;

struct ROW_LOOK {
  bool found = false;
  UINT32 promptNodeId = 0;
  std::vector<UINT32> cellIds;  // after the prompt, in order
  std::u16string readout;
};

ROW_LOOK LookOfRow(UINT16 formId, UINT16 promptId) {
  ROW_LOOK look;
  PAGE_NODE* page = FindFormPageById(formId);
  PAGE_NODE* list = page != nullptr ? FindNodeById(page, advanced_node::ControlList) : nullptr;
  for (PAGE_NODE* row = list != nullptr ? list->firstChild : nullptr; row != nullptr; row = row->nextSibling) {
    if (!HasItem(row) || !row->item->IsEngine() || row->item->Control() == nullptr) continue;
    if (GetIfrPromptToken(row->item->Control()->OpcodeBytes()) != promptId) continue;
    look.found = true;
    look.promptNodeId = row->firstChild->nodeId;
    for (PAGE_NODE* cell = row->firstChild->nextSibling; cell != nullptr; cell = cell->nextSibling) {
      look.cellIds.push_back(cell->nodeId);
      if (cell->nodeId != advanced_node::ReadoutVoltage || cell->widget == nullptr) continue;
      const CHAR16* text = static_cast<CLabeledImage*>(cell->widget)->Label()->Text();
      if (text != nullptr) look.readout = text;
    }
  }
  return look;
}

void ExpectVoltageLook(const ROW_LOOK& voltage) {
  ASSERT_TRUE(voltage.found);
  EXPECT_EQ(voltage.promptNodeId, row_node::ReadoutOneOfFirst + 4) << "the prompt makes room for one wide figure";
  EXPECT_EQ(voltage.cellIds, (std::vector<UINT32>{advanced_node::ReadoutVoltage, cell_id::kOneOfValue}));
  ASSERT_GE(voltage.readout.size(), 2u);
  EXPECT_EQ(voltage.readout.back(), u'V') << std::string(voltage.readout.begin(), voltage.readout.end());
  EXPECT_NE(voltage.readout.find(u'.'), std::u16string::npos);
}

TEST(ReadoutsTest, AVoltageRowShowsItsLiveFigureOnItsPageAndOnTheFavouritesTab) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  ROW_LOOK voltage;
  ROW_LOOK profile;
  ROW_LOOK favourite;
  ROW_LOOK favouriteProfile;
  std::vector<WholeStep> script = ToAdvancedMode();
  script.push_back(WholeStep::Call([] {
    PAGE_RECORD* page = nullptr;
    ASSERT_EQ(FindPageByFormId(kTuningFormId, &page), EFI_SUCCESS);
    GoToFormPageIndex(page->PageNumber);
  }));
  // A few page ticks: the figure is read again every third.
  script.push_back(WholeStep::Wait(kSettle));
  script.push_back(WholeStep::Call([&] {
    voltage = LookOfRow(kTuningFormId, kCpuCoreVoltagePrompt);
    profile = LookOfRow(kTuningFormId, kMemoryProfilePrompt);
  }));
  // Both settings are among the default favourites; the favourites tab is the first.
  Click(script, TabX(0), kTabY);
  script.push_back(WholeStep::Call([&] {
    favourite = LookOfRow(kFavoritesFormId, kCpuCoreVoltagePrompt);
    favouriteProfile = LookOfRow(kFavoritesFormId, kMemoryProfilePrompt);
  }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);

  {
    SCOPED_TRACE("tuning page");
    ExpectVoltageLook(voltage);
  }
  {
    SCOPED_TRACE("favourites tab");
    ExpectVoltageLook(favourite);
  }

  ASSERT_TRUE(profile.found);
  EXPECT_EQ(profile.promptNodeId, cell_id::kOneOfPrompt);
  EXPECT_EQ(profile.cellIds, std::vector<UINT32>{cell_id::kOneOfValue});
  ASSERT_TRUE(favouriteProfile.found);
  EXPECT_EQ(favouriteProfile.promptNodeId, cell_id::kOneOfPrompt);
  EXPECT_EQ(favouriteProfile.cellIds, std::vector<UINT32>{cell_id::kOneOfValue});
}

}  // namespace
