// A dialog that closes gives the keyboard focus back to the control that had it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/pages/advanced_mode.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/tree/focus.h"

namespace {

using namespace whole_script;

constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanF5 = 0x0F;
constexpr UINT16 kScanEsc = 0x17;

// The node of the Advanced Mode tree whose widget has the focus.
PAGE_NODE* FocusedNode() {
  CPointerRouter* router = CPointerRouter::Existing();
  CRenderNode* focused = router != nullptr ? router->Focus()->FocusedNode() : nullptr;
  PAGE_NODE* found = nullptr;
  if (focused == nullptr || gAdvancedMode.root == nullptr) return nullptr;
  ForEachPreOrder(gAdvancedMode.root, [&](PAGE_NODE* node) {
    if (found == nullptr && node->RenderNode() == focused) found = node;
    return found == nullptr;
  });
  return found;
}

struct DIALOG_CASE {
  const char* name;
  UINT32 tab;
  int downs;
  CHAR16 character;  // the key that opens the dialog
  UINT16 scanCode;
};

// A hot key over a row, an exit item's question, and Esc on a tab's own page; each question
// is closed with Esc.
constexpr DIALOG_CASE kCases[] = {
    {"a hot key", 1, 2, 0, kScanF5},
    {"an exit item", 7, 2, kEnter, 0},
    {"Esc on a tab", 3, 1, 0, kScanEsc},
};

TEST(DialogFocusTest, TheFocusIsBackOnTheControlThatOpenedTheDialog) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  struct SEEN {
    PAGE_NODE* before = nullptr;
    PAGE_NODE* after = nullptr;
    PAGE_NODE* dialog = nullptr;
  };
  std::vector<SEEN> seen(std::size(kCases));
  std::vector<WholeStep> script = ToAdvancedMode();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const DIALOG_CASE& c = kCases[i];
    Click(script, TabX(c.tab), kTabY);
    script.push_back(WholeStep::Move(900, 700));
    for (int down = 0; down < c.downs; ++down) Key(script, 0, kScanDown);
    script.push_back(WholeStep::Call([&seen, i] { seen[i].before = FocusedNode(); }));
    Key(script, c.character, c.scanCode);
    script.push_back(WholeStep::Call([&seen, i] { seen[i].dialog = CurrentPage(); }));
    Key(script, 0, kScanEsc);
    script.push_back(WholeStep::Call([&seen, i] { seen[i].after = FocusedNode(); }));
  }
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    EXPECT_EQ(seen[i].dialog, gDialogPages.messageDialog) << "the key asks its question";
    ASSERT_NE(seen[i].before, nullptr);
    EXPECT_EQ(seen[i].after, seen[i].before);
  }
}

}  // namespace
