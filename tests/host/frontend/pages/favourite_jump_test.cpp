// A favourite added on the My Favorites page shows at the end of its list, scrolled into sight
// below the defaults; F4 on it goes to its setting in Advanced Mode: the setting's page shows,
// the focus is on its row, and the list scrolls it into sight however far down its page it
// stands.

#include <gtest/gtest.h>

#include "engine/forms/tables/tables.h"
#include "frontend/favourites/favorite_list.h"
#include "frontend/favourites/favorites_page.h"
#include "frontend/favourites/node_ids.h"
#include "frontend/layout/node_ids.h"
#include "frontend/model/control_items.h"
#include "frontend/model/form_pages.h"
#include "frontend/pages/advanced_mode.h"
#include "frontend/pages/control_rows.h"
#include "platform/protocols/key_code.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/focus.h"
#include "toolkit/tree/render_node.h"

namespace {

using namespace whole_script;

// The last control of the page that has a value of its own to focus.
CONTROL_RECORD* LastSettingOf(UINT16 formId) {
  PAGE_RECORD* page = nullptr;
  UINT32 count = 0;
  if (EFI_ERROR(FindPageByFormId(formId, &page)) || page == nullptr ||
      EFI_ERROR(GetPageControlCount(page->PageNumber, &count))) {
    return nullptr;
  }
  for (UINT32 i = count; i-- > 0;) {
    CONTROL_RECORD* control = nullptr;
    if (!EFI_ERROR(GetPageControl(page->PageNumber, i, &control)) && control->Type == CONTROL_TYPE_POPUP &&
        FindFavoriteControl(FavoriteEntryOf(*control, formId)) == control) {
      return control;
    }
  }
  return nullptr;
}

PAGE_NODE* ListEntryOf(const CONTROL_RECORD* control) {
  PAGE_NODE* found = nullptr;
  ForEachPreOrder(FavoritesPageRoot(), [&](PAGE_NODE* node) {
    if (found == nullptr && node->nodeId == fav_node::ListEntry && HasItem(node) &&
        node->item->Cells()->cell1 == reinterpret_cast<UINTN>(control)) {
      found = node;
    }
    return found == nullptr;
  });
  return found;
}

// Where a node stands against the list that holds it; the flags say it was found where it
// belongs (on its page, with the focus).
struct SIGHT {
  bool onPage = false;
  bool focused = false;
  INT32 focusTop = 0, focusBottom = 0, frameTop = 0, frameBottom = 0;
};

TEST(FavouriteJumpTest, AnAddedFavouriteIsInSightAndF4OnItShowsItsRowInSightOnItsPage) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  CONTROL_RECORD* setting = nullptr;
  PAGE_ITEM* mapEntry = nullptr;
  SIGHT added;
  SIGHT sight;
  std::vector<WholeStep> script = ToAdvancedMode();
  script.push_back(WholeStep::Call([&] {
    setting = LastSettingOf(kTuningFormId);
    ASSERT_NE(setting, nullptr);
    // As Enter on its entry in the map adds it.
    mapEntry = NewFrontEndItem(ITEM_FAVORITE_ENTRY);
    ASSERT_NE(mapEntry, nullptr);
    mapEntry->Cells()->cell1 = reinterpret_cast<UINTN>(setting);
    OpenFavoritesPage(nullptr, nullptr);
  }));
  script.push_back(WholeStep::Wait(kSettle));
  script.push_back(WholeStep::Call([&] {
    AddFavorite(mapEntry);
    FreePageItem(&mapEntry);
  }));
  script.push_back(WholeStep::Wait(kSettle));
  script.push_back(WholeStep::Call([&] {
    PAGE_NODE* entry = ListEntryOf(setting);
    ASSERT_NE(entry, nullptr);
    CRenderNode* render = entry->RenderNode();
    ASSERT_NE(render, nullptr);
    const CRenderNode* frame = entry->parent->RenderNode();
    ASSERT_NE(frame, nullptr);
    added = {true,
             true,
             render->GetAbsY(),
             render->GetAbsY() + render->GetHeight(),
             frame->GetAbsY(),
             frame->GetAbsY() + frame->GetHeight()};
    CUISystem::Instance()->SetFocus(render->FindNextFocusable(render));
  }));
  Key(script, 0, scan_code::kF4);
  script.push_back(WholeStep::Call([&] {
    sight.onPage = gAdvancedMode.currentFormId == kTuningFormId;
    PAGE_NODE* list = FindNodeById(gFormPages.currentControlList, advanced_node::ControlList);
    PAGE_NODE* row = nullptr;
    for (PAGE_NODE* r = list != nullptr ? list->firstChild : nullptr; r != nullptr; r = r->nextSibling) {
      if (HasItem(r) && r->item->kind == ITEM_CONTROL_ROW && r->item->Control() == setting) row = r;
    }
    ASSERT_NE(row, nullptr);
    CRenderNode* rowNode = row->RenderNode();
    CRenderNode* frame = list->RenderNode();
    ASSERT_NE(rowNode, nullptr);
    ASSERT_NE(frame, nullptr);
    CPointerRouter* router = CPointerRouter::Existing();
    CRenderNode* focused = router != nullptr ? router->Focus()->FocusedNode() : nullptr;
    for (CRenderNode* n = focused; n != nullptr; n = n->GetParent()) sight.focused |= n == rowNode;
    ASSERT_NE(focused, nullptr);
    sight.focusTop = focused->GetAbsY();
    sight.focusBottom = focused->GetAbsY() + focused->GetHeight();
    sight.frameTop = frame->GetAbsY();
    sight.frameBottom = frame->GetAbsY() + frame->GetHeight();
  }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);

  ASSERT_TRUE(added.onPage);
  EXPECT_GT(added.frameBottom - added.frameTop, 0);
  EXPECT_GE(added.focusTop, added.frameTop);
  EXPECT_LE(added.focusBottom, added.frameBottom) << "entry " << added.focusTop << ".." << added.focusBottom
                                                  << ", list " << added.frameTop << ".." << added.frameBottom;
  EXPECT_TRUE(sight.onPage);
  EXPECT_TRUE(sight.focused);
  EXPECT_GE(sight.focusTop, sight.frameTop);
  EXPECT_LE(sight.focusBottom, sight.frameBottom) << "focus " << sight.focusTop << ".." << sight.focusBottom
                                                  << ", frame " << sight.frameTop << ".." << sight.frameBottom;
}

}  // namespace
