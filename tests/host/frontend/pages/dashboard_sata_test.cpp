// A board that lists its drives elsewhere sets "Setup" byte 245 to 1: the dashboard is then
// built without its SATA list (the title stays); with the byte clear the list is there.

#include <gtest/gtest.h>

#include <vector>

#include "frontend/board/cache_buffer.h"
#include "frontend/dashboard/dashboard.h"
#include "frontend/dashboard/node_ids.h"
#include "frontend/model/form_pages.h"
#include "platform/protocols/setup_variables.h"
#include "tests/host/frontend/pages/whole_script.h"

namespace {

using namespace whole_script;

constexpr UINTN kSataListHiddenByte = 245;

struct SHOWN {
  bool built = false;
  bool sataList = false;
  bool sataTitle = false;
};

SHOWN Look() {
  SHOWN shown;
  PAGE_NODE* page = gFixedPages.easyModePage;
  shown.built = page != nullptr;
  if (page == nullptr) return shown;
  shown.sataList = FindNodeById(page, easy_node::SataList) != nullptr;
  shown.sataTitle = FindNodeById(page, easy_node::SataTitle) != nullptr;
  return shown;
}

TEST(DashboardSataTest, SetupByte245LeavesTheSataListOut) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  SHOWN before;
  SHOWN hidden;
  // The dashboard is built at setup entry; from Advanced Mode it is built again as the next
  // entry would, over the value being edited.
  std::vector<WholeStep> script = ToAdvancedMode();
  script.push_back(WholeStep::Call([&] {
    before = Look();
    UINT8* bytes = GetCacheBuffer(u"Setup", kSetupVariableGuid, kSataListHiddenByte + 1);
    ASSERT_NE(bytes, nullptr);
    bytes[kSataListHiddenByte] = 1;
    InitEasyModePage();
    hidden = Look();
    bytes[kSataListHiddenByte] = 0;
  }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  ASSERT_TRUE(before.built);
  EXPECT_TRUE(before.sataList);
  ASSERT_TRUE(hidden.built);
  EXPECT_FALSE(hidden.sataList);
  EXPECT_TRUE(hidden.sataTitle);
}

}  // namespace
