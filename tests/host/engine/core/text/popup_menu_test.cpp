// The text popup menu over the popup list: scrolling a long menu, passing over greyed items,
// wrapping at both ends, hot keys, exit keys and item callbacks that change the menu.

#include "engine/core/text/popup_menu.h"

#include <string>
#include <vector>

#include "tests/host/engine/forms/textui/text_ui_fixture.h"

namespace {

// Each test fills items_, scripts its keys with Type and then calls Show, which runs the menu
// until a key ends it. What RowOf and Screen read afterwards is therefore the last drawing the
// menu left behind. selection_ goes in as the item to start on and comes back as the answer, so a
// second Show in the same test starts where the first ended unless selection_ is set again.
class PopupMenuTest : public TextUiTest {
 protected:
  // assign replaces the whole vector, so kinds, hot keys and callbacks from an earlier fill are
  // gone. Item i takes string id kFirstItem + i, which is what lets RowOf find it by number.
  void Items(UINTN count) {
    items_.assign(count, POPUP_MENU_ITEM{});
    for (UINTN i = 0; i < count; ++i) items_[i].StringId = static_cast<UINT16>(test_string::kFirstItem + i);
  }
  // The menu works on the vector's own storage. Callbacks may change elements while it runs, but
  // must not resize the vector, because that could move the array away under the menu.
  EFI_STATUS Show() {
    return ShowPopupMenuText(gEngineHiiHandle, test_string::kTitle, 0, items_.data(), items_.size(), &selection_);
  }
  // The row on which an item's text stands, -1 when it is not shown.
  int RowOf(UINTN item) { return ShownRow("Item " + std::to_string(item) + " "); }

  std::vector<POPUP_MENU_ITEM> items_;
  UINT16 selection_ = 0;
};

TEST_F(PopupMenuTest, ALongMenuScrollsPassesOverAGreyedItemAndWraps) {
  Items(25);
  items_[2].Kind = MenuItemKind::Disabled;
  // The first Down reaches item 1 and the second jumps to item 3; from there press n lands on item
  // n + 1, so press 19 lands on item 20.
  std::vector<TypedKey> keys(19, kDown);  // from item 0 to item 20, passing over item 2
  keys.push_back(kEnter);
  Type(keys);
  ASSERT_EQ(Show(), EFI_SUCCESS);
  EXPECT_EQ(selection_, 20);
  EXPECT_EQ(RowOf(0), -1) << "scrolled off by two";
  EXPECT_EQ(RowOf(1), -1);
  // The greyed item cannot be chosen, yet it still takes up a row: items 2 to 20 fill the 19 rows.
  EXPECT_NE(RowOf(2), -1);
  EXPECT_EQ(RowOf(20) - RowOf(2), 18) << "19 items shown";
  EXPECT_NE(ShownRow("\u25BC"), -1) << "with a scroll column";

  Type({kUp, kEnter});
  // The first run left 20 here, and the wrap upwards has to begin at item 0.
  selection_ = 0;
  ASSERT_EQ(Show(), EFI_SUCCESS);
  EXPECT_EQ(selection_, 24) << "Up on the first item wraps to the last";
  EXPECT_NE(RowOf(24), -1);

  // From item 24 the first Down wraps to item 0 and the second goes to item 1.
  Type({kDown, kDown, kEnter});
  selection_ = 24;
  ASSERT_EQ(Show(), EFI_SUCCESS);
  EXPECT_EQ(selection_, 1) << "Down on the last wraps to the first";
}

TEST_F(PopupMenuTest, ItStartsOnASelectableItem) {
  Items(4);
  items_[0].Kind = MenuItemKind::Disabled;
  items_[1].Kind = MenuItemKind::Disabled;
  // selection_ is 0, a greyed item, so the menu itself must move on past items 0 and 1 for this
  // single Enter to answer 2.
  Type({kEnter});
  ASSERT_EQ(Show(), EFI_SUCCESS);
  EXPECT_EQ(selection_, 2);
}

TEST_F(PopupMenuTest, AMenuWithNothingToChooseIsRefusedWithoutDrawing) {
  Items(3);
  for (auto& item : items_) item.Kind = MenuItemKind::HiddenReported;
  const std::string before = Screen();
  EXPECT_EQ(Show(), EFI_UNSUPPORTED);
  EXPECT_EQ(Screen(), before);
}

TEST_F(PopupMenuTest, EscAndExitKeysEndTheMenuAborted) {
  Items(4);
  items_[3].Kind = MenuItemKind::HiddenOwnerKey;
  // The hidden item's key ends the menu as aborted and does not choose item 3: selection_ stays at
  // 1, where the one Down had put it.
  items_[3].ScanCode = scan_code::kF10;
  Type({kDown, Scan(scan_code::kF10)});
  EXPECT_EQ(Show(), EFI_ABORTED);
  EXPECT_EQ(selection_, 1) << "left at the highlighted item";

  Type({Scan(scan_code::kF10, shift_state::kValid | shift_state::kLeftShift), kEscape});
  EXPECT_EQ(Show(), EFI_ABORTED);
}

TEST_F(PopupMenuTest, AHotKeyOfAHiddenItemChoosesItWithoutMovingTheHighlight) {
  Items(5);
  items_[3].Kind = MenuItemKind::HiddenReported;
  items_[3].Character = u'q';
  items_[4].Kind = MenuItemKind::HiddenReported;
  items_[4].Character = u'w';
  items_[1].Character = u'e';
  // Two hidden items carry hot keys, so the answer 4 shows that the key was matched to its own
  // item and not to the first hidden one.
  Type({Char(u'w')});
  ASSERT_EQ(Show(), EFI_SUCCESS);
  EXPECT_EQ(selection_, 4);
  EXPECT_EQ(RowOf(3), -1) << "hidden items are not shown";
  EXPECT_EQ(RowOf(2) - RowOf(0), 2);

  Type({Char(u'e')});
  ASSERT_EQ(Show(), EFI_SUCCESS);
  EXPECT_EQ(selection_, 1) << "a listed item's hot key moves to it and chooses it";
}

struct Shrink {
  static void EFIAPI Remove(void* context, void*, UINT16*, UINT64) {
    auto* items = static_cast<std::vector<POPUP_MENU_ITEM>*>(context);
    (*items)[3].Kind = MenuItemKind::HiddenReported;  // the caller drops its last item
    ++calls;
  }
  static inline int calls = 0;
};

TEST_F(PopupMenuTest, AnItemCallbackRunsWhileTheMenuStaysOpenAndTheListFollowsItsChanges) {
  Items(4);
  items_[0].Callback = Shrink::Remove;
  items_[0].Context = &items_;
  // The counter is static and outlives a test, so it starts from zero here.
  Shrink::calls = 0;
  // The first Enter runs item 0's callback and leaves the menu open. Down then moves to item 1,
  // which has no callback, so the second Enter chooses it and ends the menu.
  Type({kEnter, kDown, kEnter});
  ASSERT_EQ(Show(), EFI_SUCCESS);
  EXPECT_EQ(Shrink::calls, 1);
  EXPECT_EQ(selection_, 1);
  EXPECT_EQ(RowOf(3), -1) << "the shorter list was drawn anew";
  EXPECT_NE(RowOf(2), -1);
}

struct Grey {
  // The item is found through the selection pointer, which holds the highlighted item's index
  // during the call.
  static void EFIAPI Itself(void* context, void*, UINT16* selection, UINT64) {
    auto* items = static_cast<std::vector<POPUP_MENU_ITEM>*>(context);
    (*items)[*selection].Kind = MenuItemKind::Disabled;
  }
};

TEST_F(PopupMenuTest, AnItemThatItsCallbackGreysHandsTheHighlightOnAsDownWould) {
  Items(4);
  items_[1].Callback = Grey::Itself;
  items_[1].Context = &items_;
  selection_ = 1;
  // The first Enter greys item 1 and the highlight passes to item 2; the second Enter chooses that
  // one.
  Type({kEnter, kEnter});
  ASSERT_EQ(Show(), EFI_SUCCESS);
  EXPECT_EQ(selection_, 2);
  EXPECT_EQ(items_[1].Kind, MenuItemKind::Disabled);
}

}  // namespace

namespace {

struct Vanish {
  // The item hides itself and gives up its callback: the menu ends on it.
  static void EFIAPI Itself(void* context, void*, UINT16* selection, UINT64) {
    auto* items = static_cast<std::vector<POPUP_MENU_ITEM>*>(context);
    (*items)[*selection].Kind = MenuItemKind::HiddenReported;
    (*items)[*selection].Callback = nullptr;
  }
};

TEST_F(PopupMenuTest, AMenuThatEndsBecauseItsItemWentAwayAnswersThatItem) {
  Items(4);
  items_[2].Callback = Vanish::Itself;
  items_[2].Context = &items_;
  // One Enter is enough: the callback hides item 2, and the menu ends with success and index 2
  // although that item is no longer listed.
  Type({kDown, kDown, kEnter});
  ASSERT_EQ(Show(), EFI_SUCCESS);
  EXPECT_EQ(selection_, 2);
}

}  // namespace
