// The dashboard's "Search on FAQ" shows its note over the page, which keeps the focus on the
// button. A board that lists its drives elsewhere sets "Setup" byte 245 to 1: the dashboard is
// then built without its SATA list (the title stays); with the byte clear the list is there.

#include <gtest/gtest.h>

#include <vector>

#include "frontend/board/cache_buffer.h"
#include "frontend/dashboard/dashboard.h"
#include "frontend/dashboard/node_ids.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/pages/panels.h"
#include "platform/protocols/setup_variables.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/tree/render_node.h"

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

struct NOTE {
  bool shown = false;
  bool onTop = false;
  bool pageKept = false;
};

TEST(DashboardTest, TheFaqButtonShowsItsNoteAndSetupByte245LeavesTheSataListOut) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  NOTE note;
  SHOWN before;
  SHOWN hidden;
  std::vector<WholeStep> script = {WholeStep::Wait(kSettle)};
  Click(script, 920, 740);
  script.push_back(WholeStep::Call([&] {
    CRenderNode* render = gEasyModeFaqPanel != nullptr ? gEasyModeFaqPanel->RenderNode() : nullptr;
    note.shown = render != nullptr && render->IsVisible() && render->GetParent() != nullptr;
    note.onTop = note.shown && render->GetNextSibling() == nullptr;
    note.pageKept = CurrentPage() == gFixedPages.easyModePage;
  }));
  // The dashboard is built at setup entry; from Advanced Mode it is built again as the next
  // entry would, over the value being edited.
  Key(script, 0, kScanF7);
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
  EXPECT_TRUE(note.shown);
  EXPECT_TRUE(note.onTop);
  EXPECT_TRUE(note.pageKept);
  ASSERT_TRUE(before.built);
  EXPECT_TRUE(before.sataList);
  ASSERT_TRUE(hidden.built);
  EXPECT_FALSE(hidden.sataList);
  EXPECT_TRUE(hidden.sataTitle);
}

}  // namespace
