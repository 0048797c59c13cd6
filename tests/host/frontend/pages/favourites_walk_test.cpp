// The way back from a page reached through a link on the favourites tab leads to that tab, by
// Esc and by the back button, and the page's title path starts there; a walk begun on another
// tab goes back up the forms' own parents.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/forms/tables/tables.h"
#include "frontend/favourites/favorite_list.h"
#include "frontend/layout/node_ids.h"
#include "frontend/model/control_items.h"
#include "frontend/model/form_pages.h"
#include "frontend/pages/advanced_mode.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/base/control.h"

namespace {

using namespace whole_script;

constexpr UINT16 kScanEsc = 0x17;
constexpr UINT16 kMainFormId = 10004;
constexpr UINT16 kSecurityFormId = 10041;  // a link on Main
constexpr UINT16 kTuningFormId = 10009;
constexpr UINT16 kPowerFormId = 10038;  // a link on Tuning
constexpr UINT32 kTuningTab = 2;

CONTROL_RECORD* FirstLinkOf(UINT16 formId) {
  PAGE_RECORD* page = nullptr;
  UINT32 count = 0;
  if (EFI_ERROR(FindPageByFormId(formId, &page)) || page == nullptr ||
      EFI_ERROR(GetPageControlCount(page->PageNumber, &count))) {
    return nullptr;
  }
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_RECORD* control = nullptr;
    if (!EFI_ERROR(GetPageControl(page->PageNumber, i, &control)) && control->Type == CONTROL_TYPE_SUBMENU)
      return control;
  }
  return nullptr;
}

void Focus(PAGE_NODE* node) {
  CRenderNode* render = node != nullptr ? node->RenderNode() : nullptr;
  ASSERT_NE(render, nullptr);
  CUISystem::Instance()->SetFocus(render->FindNextFocusable(render));
}

// The link row of the page shown.
PAGE_NODE* ShownLinkRow() {
  PAGE_NODE* list = FindNodeById(gFormPages.currentControlList, advanced_node::ControlList);
  for (PAGE_NODE* row = list != nullptr ? list->firstChild : nullptr; row != nullptr; row = row->nextSibling) {
    if (HasItem(row) && row->item->IsEngine() && row->item->kind == ITEM_CONTROL_ROW &&
        row->item->Control() != nullptr && row->item->Control()->Type == CONTROL_TYPE_SUBMENU) {
      return row;
    }
  }
  return nullptr;
}

PAGE_NODE* ShownBackButton() { return FindNodeById(gFormPages.currentControlList, advanced_node::BackButton); }

std::u16string TitlePath() {
  PAGE_NODE* button = ShownBackButton();
  if (button == nullptr || !HasItem(button) || button->item->text == nullptr) return u"";
  std::u16string text(static_cast<const char16_t*>(button->item->text), button->item->textLength / sizeof(CHAR16));
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

UINT16 MarkedTab() {
  PAGE_NODE* tabs = FindNodeById(gAdvancedMode.root, advanced_node::Tabs);
  for (PAGE_NODE* tab = tabs != nullptr ? tabs->firstChild : nullptr; tab != nullptr; tab = tab->nextSibling) {
    if (tab->widget != nullptr && HasItem(tab) && tab->widget->GetNode()->IsHighlighted())
      return static_cast<const TAB_RECORD*>(tab->item->record)->formId16;
  }
  return 0;
}

struct STOP {
  UINT16 shown = 0;
  UINT16 markedTab = 0;
  std::u16string path;
};

TEST(FavouritesWalkTest, BackFromAPageOneLinkAwayFromTheFavouritesTabLeadsToThatTab) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  std::vector<STOP> stops;
  auto note = [&](std::vector<WholeStep>& script) {
    script.push_back(WholeStep::Call([&] {
      stops.push_back({gAdvancedMode.currentFormId, MarkedTab(), TitlePath()});
    }));
  };
  auto follow = [&](std::vector<WholeStep>& script, auto target) {
    script.push_back(WholeStep::Call([target] { Focus(target()); }));
    Key(script, kEnter, 0);
    note(script);
  };
  std::vector<WholeStep> script = ToAdvancedMode();
  // The link to Security, added on the map of My Favorites.
  script.push_back(WholeStep::Call([] {
    CONTROL_RECORD* link = FirstLinkOf(kMainFormId);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(gFavorites.Add(FavoriteEntryOf(*link, kMainFormId)));
  }));
  Click(script, TabX(0), kTabY);
  note(script);                  // 0: the favourites tab, with the link as a row
  follow(script, ShownLinkRow);  // 1: Security
  Key(script, 0, kScanEsc);
  note(script);                     // 2: back on the favourites tab
  follow(script, ShownLinkRow);     // 3: Security again
  follow(script, ShownBackButton);  // 4: its back button leads to the favourites tab too
  Click(script, TabX(kTuningTab), kTabY);
  note(script);                  // 5: Tuning ends the walk
  follow(script, ShownLinkRow);  // 6: Power Delivery
  Key(script, 0, kScanEsc);
  note(script);  // 7: back on Tuning
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);

  ASSERT_EQ(stops.size(), 8u);
  const UINT16 shown[] = {kFavoritesFormId, kSecurityFormId, kFavoritesFormId, kSecurityFormId,
                          kFavoritesFormId, kTuningFormId,   kPowerFormId,     kTuningFormId};
  for (size_t i = 0; i < stops.size(); ++i) EXPECT_EQ(stops[i].shown, shown[i]) << "stop " << i;
  // The favourites tab stays marked while its walk goes on; the title path starts there.
  EXPECT_EQ(stops[1].markedTab, kFavoritesFormId);
  EXPECT_EQ(stops[1].path, u"My Favorites\\Security");
  EXPECT_EQ(stops[6].markedTab, kTuningFormId);
  EXPECT_EQ(stops[6].path, u"Tuning\\Power Delivery");
}

}  // namespace
