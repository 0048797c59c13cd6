// Values that change under every page at once show on the page being worked on as soon as
// the question is answered, without leaving it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/widgets/buttons/toggle_switch.h"

namespace {

using namespace whole_script;

constexpr UINT16 kScanF5 = 0x0F;
constexpr UINT32 kAdvancedTab = 3;
// The off half of the Trusted Platform Module's switch on the Advanced tab (on by default).
constexpr UINT32 kTpmOffX = 510, kTpmOffY = 396;

std::u16string TextOf(const PAGE_ITEM* item) {
  if (item->text == nullptr) return {};
  return std::u16string(static_cast<const char16_t*>(item->text), item->textLength / sizeof(char16_t));
}

// Where the switch of the row with the prompt on the form page shown stands, or none.
std::optional<bool> SwitchShownOn(const std::u16string& prompt) {
  PAGE_NODE* list = FindControlListNode(gFormPages.currentControlList);
  for (PAGE_NODE* row = list != nullptr ? list->firstChild : nullptr; row != nullptr; row = row->nextSibling) {
    PAGE_NODE* toggle = nullptr;
    bool named = false;
    for (PAGE_NODE* cell = row->firstChild; cell != nullptr; cell = cell->nextSibling) {
      if (cell->widgetType == WIDGET_TYPE::ToggleSwitch && cell->widget != nullptr) toggle = cell;
      if (HasItem(cell) && cell->item->kind == ITEM_PROMPT_CELL && TextOf(cell->item).starts_with(prompt)) named = true;
    }
    if (named && toggle != nullptr) return static_cast<CToggleSwitch*>(toggle->widget)->on;
  }
  return std::nullopt;
}

struct SEEN {
  std::optional<bool> edited, answered;
  bool onAdvancedRoot = false;
};

TEST(RefreshAfterExitActionTest, AfterF5TheShownRowShowsTheDefaultAtOnce) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  SEEN seen;
  std::vector<WholeStep> script = ToAdvancedMode();
  Click(script, TabX(kAdvancedTab), kTabY);
  Click(script, kTpmOffX, kTpmOffY);
  script.push_back(WholeStep::Call([&seen] { seen.edited = SwitchShownOn(u"Trusted Platform Module"); }));
  Key(script, 0, kScanF5);
  Key(script, kEnter, 0);  // the question's Ok
  script.push_back(WholeStep::Call([&seen] {
    seen.answered = SwitchShownOn(u"Trusted Platform Module");
    seen.onAdvancedRoot = CurrentPage() != nullptr && CurrentPage() == gFormPages.advancedRoot;
  }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  EXPECT_EQ(seen.edited, std::optional<bool>(false)) << "the click turned the switch off";
  EXPECT_EQ(seen.answered, std::optional<bool>(true)) << "the switch shows the default";
  EXPECT_TRUE(seen.onAdvancedRoot) << "the page stays";
}

}  // namespace
