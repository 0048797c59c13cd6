// The dashboard's "Search on FAQ" shows its note over the page, which keeps the focus on the
// button. A board that lists its drives elsewhere sets "Setup" byte 245 to 1: the dashboard is
// then built without its SATA list (the title stays); with the byte clear the list is there.
// The bottom row: "Switch all" enlarges the boot panel over the tuning panel and back, a click
// on the tuning pictures steps the mode and the pictures follow it, and the memory profile's
// drop-down offers the board's profiles and hands the choice to the board.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/hii/hii_strings.h"
#include "frontend/board/board_data.h"
#include "frontend/board/cache_buffer.h"
#include "frontend/dashboard/dashboard.h"
#include "frontend/dashboard/node_ids.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/pages/panels.h"
#include "picture_ids.h"
#include "platform/protocols/setup_variables.h"
#include "string_ids.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/buttons/animated_button.h"

namespace {

using namespace whole_script;

constexpr UINTN kSataListHiddenByte = 245;
constexpr UINT16 kScanDown = 0x02;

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

PAGE_NODE* EasyNode(UINT32 id) {
  return gFixedPages.easyModePage != nullptr ? FindNodeById(gFixedPages.easyModePage, id) : nullptr;
}

struct BOTTOM_ROW {
  bool selectorShown = false;
  bool selectorHit = false;
  INT32 panelX = 0;
  INT32 panelWidth = 0;
  INT32 listWidth = 0;
};

BOTTOM_ROW BottomRow() {
  BOTTOM_ROW row;
  CRenderNode* selector = EasyNode(easy_node::Selector)->RenderNode();
  CRenderNode* panel = EasyNode(easy_node::BootPanel)->RenderNode();
  row.selectorShown = selector->IsVisible() && selector->GetHeight() > 0;
  row.selectorHit = selector->IsHitTestable();
  row.panelX = panel->GetX();
  row.panelWidth = panel->GetWidth();
  row.listWidth = EasyNode(easy_node::BootList)->RenderNode()->GetWidth();
  return row;
}

bool operator==(const BOTTOM_ROW& a, const BOTTOM_ROW& b) {
  return a.selectorShown == b.selectorShown && a.selectorHit == b.selectorHit && a.panelX == b.panelX &&
         a.panelWidth == b.panelWidth && a.listWidth == b.listWidth;
}

TEST(DashboardTest, SwitchAllEnlargesTheBootPanelOverTheTuningPanelAndTwiceRestoresIt) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  std::vector<BOTTOM_ROW> rows;
  auto look = [&] { rows.push_back(BottomRow()); };
  std::vector<WholeStep> script = {WholeStep::Wait(kSettle), WholeStep::Call(look)};
  // "Switch all" stands at the boot panel's top right.
  Click(script, 900, 428);
  script.push_back(WholeStep::Call(look));
  // Enlarged, the button has moved with the panel's right edge: it is still there.
  Click(script, 900, 428);
  script.push_back(WholeStep::Call(look));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].selectorShown);
  EXPECT_TRUE(rows[0].selectorHit);
  EXPECT_FALSE(rows[1].selectorShown);
  EXPECT_FALSE(rows[1].selectorHit);
  // The panel takes the tuning panel's place, and the list the width that comes with it.
  EXPECT_LT(rows[1].panelX, rows[0].panelX);
  EXPECT_EQ(rows[1].panelWidth - rows[0].panelWidth, rows[0].panelX - rows[1].panelX);
  EXPECT_EQ(rows[1].listWidth - rows[0].listWidth, rows[1].panelWidth - rows[0].panelWidth);
  EXPECT_TRUE(rows[2] == rows[0]);
}

// What the tuning panel shows: the mode's name and the pictures of the dial and the mark.
struct MODE_SHOWN {
  UINT16 name = 0;
  UINT16 dial = 0;
  UINT16 mark = 0;
};

MODE_SHOWN ModeShown() {
  auto picture = [](UINT32 id) {
    auto* button = static_cast<CAnimatedButton*>(EasyNode(id)->widget);
    return button->pictures[LookIndex(Look::Normal)].index;
  };
  return {static_cast<UINT16>(EasyNode(easy_node::SelectorMode)->item->Cells()->cell0),
          picture(easy_node::SelectorDial), picture(easy_node::SelectorMark)};
}

TEST(DashboardTest, AClickOnTheTuningPicturesStepsTheModeAndThePicturesFollowIt) {
  struct MODE {
    UINT16 name, dial, mark;
  };
  const MODE modes[] = {{Str::EasyModePowerSaving, Picture::EasyDialPowerSaving, Picture::EasyMarkPowerSaving},
                        {Str::EasyModeNormal, Picture::EasyDialNormal, Picture::EasyMarkNormal},
                        {Str::EasyModeOptimal, Picture::EasyDialOptimal, Picture::EasyMarkOptimal},
                        {Str::EasyModeCustomized, Picture::EasyDialCustomized, Picture::EasyMarkCustomized}};
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  std::vector<MODE_SHOWN> shown;
  auto look = [&] { shown.push_back(ModeShown()); };
  std::vector<WholeStep> script = {WholeStep::Wait(kSettle), WholeStep::Call(look)};
  // The dial, then the mark, then the dial again: three steps, once round the presets.
  for (const UINT32 x : {136, 216, 136}) {
    Click(script, x, 580);
    script.push_back(WholeStep::Call(look));
  }
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  ASSERT_EQ(shown.size(), 4u);
  std::vector<UINTN> order;
  for (const MODE_SHOWN& mode : shown) {
    UINTN found = sizeof(modes) / sizeof(modes[0]);
    for (UINTN m = 0; m < sizeof(modes) / sizeof(modes[0]); ++m) {
      if (modes[m].name == mode.name) found = m;
    }
    ASSERT_LT(found, sizeof(modes) / sizeof(modes[0])) << mode.name;
    EXPECT_EQ(mode.dial, modes[found].dial) << found;
    EXPECT_EQ(mode.mark, modes[found].mark) << found;
    order.push_back(found);
  }
  // Each click moves on; the custom mode is never stepped to, and three steps come round.
  EXPECT_NE(order[1], order[0]);
  EXPECT_NE(order[2], order[1]);
  for (UINTN i = 1; i < order.size(); ++i) EXPECT_NE(order[i], 3u);
  EXPECT_EQ(shown[0].name == shown[3].name, order[0] != 3);
}

std::u16string EasyString(UINT16 id) {
  CHAR16* text = GetLocalizedString(EngineStringsHandle(), id, nullptr);
  std::u16string copy = text != nullptr ? std::u16string(text) : u"";
  IgnoreStatus(FreePoolAndClear(&text));
  return copy;
}

TEST(DashboardTest, TheMemoryProfileOffersTheBoardsProfilesAndHandsTheChoiceToTheBoard) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  struct SEEN {
    std::vector<UINT16> options;
    UINT16 selected = 0;
    std::u16string text;
    UINT8 boardProfile = 0;
  };
  std::vector<SEEN> seen;
  auto look = [&] {
    SEEN now;
    const auto* record = static_cast<const SELECTOR_RECORD*>(EasyNode(easy_node::ProfileSelector)->item->record);
    now.options.assign(record->stringIds, record->stringIds + record->count);
    now.selected = record->selectedIndex;
    now.text = EasyString(Str::EasyProfileText);
    UINT8 count = 0;
    IgnoreStatus(gBoardCallback->GetCurrentProfile(gBoardCallback, &now.boardProfile, &count));
    seen.push_back(now);
  };
  std::vector<WholeStep> script = {WholeStep::Wait(kSettle), WholeStep::Call(look)};
  // Open the drop-down, one option up from "Disabled", take it; then back down to "Disabled".
  Click(script, 176, 672);
  Key(script, 0, kScanUp);
  Key(script, kEnter, 0);
  script.push_back(WholeStep::Call(look));
  Click(script, 176, 672);
  Key(script, 0, kScanDown);
  Key(script, kEnter, 0);
  script.push_back(WholeStep::Call(look));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  ASSERT_EQ(seen.size(), 3u);
  // The reference board offers both profiles and runs neither at first.
  const std::vector<UINT16> both = {Str::EasyProfile1, Str::EasyProfile2, Str::EasyProfileDisabled};
  EXPECT_EQ(seen[0].options, both);
  EXPECT_EQ(seen[0].selected, 2);
  EXPECT_EQ(seen[0].text, EasyString(Str::EasyProfileDisabled));
  EXPECT_EQ(seen[0].boardProfile, 255);
  EXPECT_EQ(seen[1].selected, 1);
  EXPECT_EQ(seen[1].boardProfile, 1);
  EXPECT_EQ(seen[1].text, u"DDR4-2933 16-17-17");
  EXPECT_EQ(seen[2].selected, 2);
  EXPECT_EQ(seen[2].boardProfile, 255);
  EXPECT_EQ(seen[2].text, EasyString(Str::EasyProfileDisabled));
}

}  // namespace
