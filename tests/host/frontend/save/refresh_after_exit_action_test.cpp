// Values that change under every page at once show on the page being worked on as soon as
// the question is answered, without leaving it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/ifr/ifr_access.h"
#include "engine/core/values/value_cache.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/save/exit_actions.h"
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
  std::u16string text(static_cast<const char16_t*>(item->text), item->textLength / sizeof(char16_t));
  return text.substr(0, text.find(u'\0'));
}

// The row with the prompt on the form page shown, or none.
PAGE_NODE* RowOf(const std::u16string& prompt) {
  PAGE_NODE* list = FindControlListNode(gFormPages.currentControlList);
  for (PAGE_NODE* row = list != nullptr ? list->firstChild : nullptr; row != nullptr; row = row->nextSibling) {
    for (PAGE_NODE* cell = row->firstChild; cell != nullptr; cell = cell->nextSibling) {
      if (HasItem(cell) && cell->item->kind == ITEM_PROMPT_CELL && TextOf(cell->item) == prompt) return row;
    }
  }
  return nullptr;
}

// Where the switch of the row stands, or none.
std::optional<bool> SwitchShownOn(const std::u16string& prompt) {
  PAGE_NODE* row = RowOf(prompt);
  for (PAGE_NODE* cell = row != nullptr ? row->firstChild : nullptr; cell != nullptr; cell = cell->nextSibling) {
    if (cell->widgetType == WIDGET_TYPE::ToggleSwitch && cell->widget != nullptr)
      return static_cast<CToggleSwitch*>(cell->widget)->on;
  }
  return std::nullopt;
}

struct SEEN {
  std::optional<bool> edited, answered;
  bool onAdvancedRoot = false;
  std::optional<WIDGET_STATE> baseBefore, baseAfter;
};

// The serial port turned off under the page (as a driver's callback may do), then an engine
// message answered: the port's base, greyed while the port is off, follows at once.
void TurnSerialPortOffUnderThePage(SEEN& seen) {
  PAGE_NODE* port = RowOf(u"Serial Port");
  PAGE_NODE* base = RowOf(u"Serial Port Base");
  if (port == nullptr || base == nullptr) return;
  seen.baseBefore = base->item->state;
  const CONTROL_RECORD* control = port->item->Control();
  const UINT8 disabled = 0;
  if (EFI_ERROR(WriteCachedValue(control->VariableSlot, GetIfrVarOffset(control->OpcodeBytes()), 1, &disabled))) return;
  RunExitAction(exit_action::kEngineMessage, ExitAnswer::Yes);
  seen.baseAfter = base->item->state;
}

TEST(RefreshAfterExitActionTest, TheShownRowsFollowValuesChangedUnderThem) {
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
  script.push_back(WholeStep::Call([&seen] { TurnSerialPortOffUnderThePage(seen); }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  EXPECT_EQ(seen.edited, std::optional<bool>(false)) << "the click turned the switch off";
  EXPECT_EQ(seen.answered, std::optional<bool>(true)) << "the switch shows the default";
  EXPECT_TRUE(seen.onAdvancedRoot) << "the page stays";
  EXPECT_EQ(seen.baseBefore, std::optional<WIDGET_STATE>(WIDGET_STATE::Active));
  EXPECT_EQ(seen.baseAfter, std::optional<WIDGET_STATE>(WIDGET_STATE::Greyed))
      << "the base is greyed with the port off";
}

}  // namespace
