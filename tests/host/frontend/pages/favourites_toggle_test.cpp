// The switch under the map of My Favorites expands every branch, then collapses them again. It
// shows what it does next: the "expand all" pictures and text while the map is collapsed, the
// "collapse all" ones while it is expanded, in the language's own words.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/hii/hii_strings.h"
#include "frontend/favourites/favorites_page.h"
#include "frontend/favourites/node_ids.h"
#include "frontend/model/page_node.h"
#include "picture_ids.h"
#include "platform/protocols/key_code.h"
#include "string_ids.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/widgets/base/control.h"

namespace {

using namespace whole_script;

// The switch is the third button under the map.
constexpr UINT32 kToggleX = 332;
constexpr UINT32 kToggleY = 612;

struct SWITCH {
  UINT16 normal = 0;
  UINT16 hover = 0;
  UINT16 focused = 0;
  std::u16string label;
};

SWITCH Look() {
  SWITCH shown;
  PAGE_NODE* toggle = FindNodeById(FavoritesPageRoot(), fav_node::Toggle);
  PAGE_NODE* label = FindNodeById(FavoritesPageRoot(), fav_node::ToggleLabel);
  if (toggle == nullptr || toggle->widget == nullptr || label == nullptr) return shown;
  const CControl& button = *toggle->widget;
  shown.normal = button.pictures[LookIndex(Look::Normal)].index;
  shown.hover = button.pictures[LookIndex(Look::Hover)].index;
  shown.focused = button.pictures[LookIndex(Look::Focused)].index;
  CHAR16* text = GetLocalizedString(EngineStringsHandle(), static_cast<UINT16>(label->item->Cells()->cell0), nullptr);
  shown.label = text != nullptr ? text : u"";
  IgnoreStatus(FreePoolAndClear(&text));
  return shown;
}

TEST(FavouritesToggleTest, TheSwitchShowsWhatItDoesNextAndTwiceComesBack) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  std::vector<SWITCH> shown;
  std::vector<WholeStep> script = ToAdvancedMode();
  Key(script, 0, scan_code::kF3);
  script.push_back(WholeStep::Call([&] { shown.push_back(Look()); }));
  for (int i = 0; i < 2; ++i) {
    Click(script, kToggleX, kToggleY);
    script.push_back(WholeStep::Call([&] { shown.push_back(Look()); }));
  }
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].normal, Picture::ExpandAll);
  EXPECT_EQ(shown[0].focused, Picture::ExpandAllFocused);
  EXPECT_EQ(shown[0].label, u"expand all");
  EXPECT_EQ(shown[1].normal, Picture::CollapseAll);
  EXPECT_EQ(shown[1].hover, Picture::CollapseAll);
  EXPECT_EQ(shown[1].focused, Picture::CollapseAllFocused);
  EXPECT_EQ(shown[1].label, u"collapse all");
  EXPECT_EQ(shown[2].normal, shown[0].normal);
  EXPECT_EQ(shown[2].focused, shown[0].focused);
  EXPECT_EQ(shown[2].label, shown[0].label);
}

}  // namespace
