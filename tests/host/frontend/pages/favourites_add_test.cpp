// Settings added from the map of My Favorites land at the end of the favourites list, which
// scrolls to show each one while the focus stays on the map.

#include <gtest/gtest.h>

#include <vector>

#include "frontend/favourites/favorite_list.h"
#include "frontend/favourites/favorites_page.h"
#include "frontend/favourites/node_ids.h"
#include "frontend/model/page_node.h"
#include "platform/protocols/key_code.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/focus.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/base/control.h"

namespace {

using namespace whole_script;

struct SHOWN {
  UINT32 favourites = 0;
  bool lastEntryInView = false;
  bool focusOnMap = false;
};

CRenderNode* FocusedNode() {
  CRenderNode* focused = nullptr;
  if (CKeyListener* listener = CUISystem::Instance()->KeyListener(0))
    listener->GetFocusNode(focus_kind::kFocused, &focused);
  return focused;
}

SHOWN Look() {
  SHOWN shown;
  shown.favourites = gFavorites.Count();
  PAGE_NODE* list = FindNodeById(FavoritesPageRoot(), fav_node::List);
  CControl* widget = list != nullptr ? list->widget : nullptr;
  CRenderNode* content = widget != nullptr ? widget->GetContentNode() : nullptr;
  CRenderNode* frame = widget != nullptr ? widget->FrameNode() : nullptr;
  CRenderNode* last = content != nullptr ? content->GetLastChild() : nullptr;
  if (last != nullptr && frame != nullptr) {
    const INT32 bottom = last->GetAbsY() + last->GetHeight();
    shown.lastEntryInView = last->GetAbsY() >= frame->GetAbsY() && bottom <= frame->GetAbsY() + frame->GetHeight();
  }
  bool onMap = false;
  CRenderNode* focused = FocusedNode();
  ForEachPreOrder(FavoritesPageRoot(), [&](PAGE_NODE* node) {
    if ((node->nodeId == fav_node::TreeEntry || node->nodeId == fav_node::BranchEntry) && focused != nullptr &&
        node->RenderNode() == focused)
      onMap = true;
    return true;
  });
  shown.focusOnMap = onMap;
  return shown;
}

TEST(FavouritesAddTest, EachAddedSettingComesIntoViewWhileTheFocusStaysOnTheMap) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  std::vector<SHOWN> shown;
  std::vector<WholeStep> script = ToAdvancedMode();
  Key(script, 0, scan_code::kF3);
  script.push_back(WholeStep::Call([&] { shown.push_back(Look()); }));
  // Enter on each setting of the map adds it; Down moves on to the next.
  for (int i = 0; i < 16; ++i) {
    Key(script, kEnter, 0);
    script.push_back(WholeStep::Call([&] { shown.push_back(Look()); }));
    Key(script, 0, scan_code::kDown);
  }
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);

  ASSERT_EQ(shown.size(), 17u);
  UINT32 added = 0;
  for (size_t i = 1; i < shown.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "Enter " << i);
    EXPECT_TRUE(shown[i].focusOnMap);
    if (shown[i].favourites == shown[i - 1].favourites) continue;
    ++added;
    EXPECT_TRUE(shown[i].lastEntryInView) << "with " << shown[i].favourites << " favourites";
  }
  // More stand in the list than it shows at once, so it had to scroll.
  EXPECT_GT(added, 0u);
  EXPECT_FALSE(shown[0].lastEntryInView);
}

}  // namespace
