// Page containers, the setup page and the dialog frame: where navigation takes the focus, what
// leaves a container, the page timer and the page slide.
#include <gtest/gtest.h>

#include <vector>

#include "tests/host/toolkit/widgets/containers/containers_test.h"
#include "toolkit/runtime/timer_service.h"
#include "toolkit/widgets/containers/dialog_frame.h"
#include "toolkit/widgets/containers/horizontal_list_container.h"
#include "toolkit/widgets/containers/page_container.h"
#include "toolkit/widgets/containers/scroll_container.h"
#include "toolkit/widgets/containers/vertical_list_container.h"

namespace {

// Navigation events fill the half-open range from 0x9000 up to, but not including, 0xA000.
bool IsNavigation(UINT32 code) { return code >= 0x9000 && code < 0xA000; }

// The recording parent also receives other events, so tests filter its list before comparing what
// a container passed up. The order is kept.
std::vector<UINT32> NavigationOnly(const std::vector<UINT32>& events) {
  std::vector<UINT32> out;
  for (UINT32 code : events) {
    if (IsNavigation(code)) out.push_back(code);
  }
  return out;
}

class PageTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    parent_ = MakeParent();
  }
  // Builds a page of the given type and navigation mode with equal rows in its content node. It
  // replaces rows_, so after a second call FocusedRow knows only the rows of the newer page.
  // Passing 0 rows leaves the page empty for a test that adds its own children.
  template <typename Page = CPageContainer>
  Page* MakePage(CRenderNode* parent, INT32 mode, int rows) {
    auto* page = Adopt(new Page(parent));
    page->GetNode()->SetWidth(200);
    page->GetNode()->SetHeight(100);
    AttributeList attributes;
    EXPECT_TRUE(attributes.AppendU8(Attr::NavMode, static_cast<UINT8>(mode)));
    page->ApplyAttributes(attributes.First());
    rows_.clear();
    for (int i = 0; i < rows; ++i) rows_.push_back(Row(page->GetContentNode(), 40, 20));
    return page;
  }
  // Gives -1 when the focus is on a node outside rows_, such as a tab or a row made directly with
  // Row.
  int FocusedRow() const {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i]->GetNode() == Focused()) return static_cast<int>(i);
    }
    return -1;
  }
  EventRecorder* parent_ = nullptr;
  std::vector<CControl*> rows_;
};

TEST_F(PageTest, NavigationModesMoveWrapIgnoreOrPassEventsUp) {
  // Each case focuses row `from` of three, sends one key and expects the focus at `to`, with
  // `passed` holding the navigation events that reached the parent. In mode 0, Down on row 2 wraps
  // to row 0 and nothing is passed; in mode 1 the focus stays on row 2 and the parent gets the
  // event. An unchanged row with an empty `passed` means that the page swallowed the key or had
  // nowhere to go.
  struct Case {
    INT32 mode;
    int from;
    UINT32 key;
    int to;
    std::vector<UINT32> passed;
  } cases[] = {
      {0, 2, ActionDown, 0, {}},
      {0, 0, ActionUp, 2, {}},
      {0, 1, ActionNextField, 1, {ui_event::kNextField}},
      {1, 2, ActionDown, 2, {ui_event::kNavigateDown}},  // nested: the end passes up
      {1, 0, ActionRight, 1, {}},
      {2, 0, ActionDown, 0, {}},
      {2, 1, ActionUp, 1, {}},
      {2, 2, ActionNextField, 0, {}},
      {2, 2, ActionRight, 2, {ui_event::kNavigateRight}},
      {2, 0, ActionLeft, 0, {ui_event::kNavigateLeft}},
      {3, 0, ActionDown, 0, {ui_event::kNavigateDown}},
      {3, 1, ActionUp, 1, {}},
      {3, 2, ActionRight, 0, {}},
      {4, 1, ActionUp, 1, {ui_event::kNavigateUp}},
      {4, 1, ActionDown, 1, {}},
      {5, 1, ActionDown, 1, {ui_event::kNavigateDown}},
      {6, 0, ActionLeft, 0, {}},  // nested: stops at the end
      {6, 0, ActionRight, 1, {}},
      {6, 0, ActionDown, 0, {}},
      {7, 0, ActionDown, 0, {ui_event::kNavigateDown}},
      {7, 0, ActionRight, 0, {ui_event::kNavigateRight}},
      {9, 0, ActionDown, 0, {}},  // above 7: as mode 2
      {9, 0, ActionRight, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.from << " key " << c.key);
    CPageContainer* page = MakePage(parent_->GetNode(), c.mode, 3);
    CUISystem::Instance()->SetFocus(rows_[c.from]->GetNode());
    // Setting the focus may already have sent events to the parent, so the record starts afresh
    // just before the key.
    parent_->events.clear();
    Key(c.key);
    EXPECT_EQ(FocusedRow(), c.to);
    EXPECT_EQ(NavigationOnly(parent_->events), c.passed);
    // Empties the focus list so that the next case starts with only its own rows registered.
    router_->Focus()->ClearFocusables();
    parent_->GetNode()->RemoveChild(page->GetNode());
  }
}

TEST_F(PageTest, ANestedPageHandsItsEndToTheOuterPage) {
  CPageContainer* outer = MakePage(parent_->GetNode(), 0, 0);
  CControl* before = Row(outer->GetContentNode(), 40, 20);
  // The order of creation is the order of navigation: `before`, the inner page, `after`. This call
  // also makes rows_ hold the two inner rows, so rows_[1] below is the inner page's last one.
  MakePage(outer->GetContentNode(), 1, 2);
  CControl* after = Row(outer->GetContentNode(), 40, 20);
  CUISystem::Instance()->SetFocus(rows_[1]->GetNode());
  Key(ActionDown);
  EXPECT_EQ(Focused(), after->GetNode());
  Key(ActionDown);  // the outer page wraps
  EXPECT_EQ(Focused(), before->GetNode());
}

TEST_F(PageTest, AtTheTopLevelAModeOnePageWraps) {
  CRenderNode* root = CRootComponent::Instance()->GetNode();
  ASSERT_NE(root, nullptr);
  // The same mode passes Down up from its last row when the page is nested. Directly under the
  // root component the page wraps instead, from row 2 to row 0.
  CPageContainer* page = MakePage(root, 1, 3);
  CUISystem::Instance()->SetFocus(rows_[2]->GetNode());
  Key(ActionDown);
  EXPECT_EQ(FocusedRow(), 0);
  router_->Focus()->ClearFocusables();
  root->RemoveChild(page->GetNode());
}

// Records a key's action and claims it only when asked to.
std::vector<UINT32> gKeys;
bool gClaim = false;
// A handler answers through `value`: writing 1 there marks the key as used and makes the page's
// OnKey return true. Ticks come through the same handler and are recorded but not claimed.
void ClaimKeys(void* item, const WIDGET_EVENT* event, void* value) {
  gKeys.push_back(event->Code);
  if (gClaim && event->Code != static_cast<UINT32>(WidgetEventCode::Tick)) *static_cast<UINT8*>(value) = 1;
}

TEST_F(PageTest, KeysNobodyUsedReachThePageHandlerWhichDecides) {
  CPageContainer* page = MakePage(parent_->GetNode(), 1, 2);
  page->SetItemData(&item_);
  page->SetEventHandler(ClaimKeys);
  gKeys.clear();
  gClaim = false;
  // The page returns false here, yet the handler has seen the key; that is why gKeys ends up with
  // two entries.
  EXPECT_FALSE(page->OnKey(ActionSelect));
  gClaim = true;
  EXPECT_TRUE(page->OnKey(ActionSelect));
  EXPECT_EQ(gKeys, (std::vector<UINT32>{ActionSelect, ActionSelect}));

  // Up and Down go through the focus list, wrapping at its ends.
  CUISystem::Instance()->SetFocus(rows_[1]->GetNode());
  // Given to the page directly, Down wraps from row 1 to row 0 even in mode 1, where the same key
  // sent through the focused row would leave the page at its end.
  EXPECT_TRUE(page->OnKey(ActionDown));
  EXPECT_EQ(FocusedRow(), 0);
  EXPECT_TRUE(page->OnKey(ActionUp));
  EXPECT_EQ(FocusedRow(), 1);
}

TEST_F(PageTest, EndFocusesTheLastEntryAndLetsTheListScrollToItsEnd) {
  CPageContainer* page = MakePage(parent_->GetNode(), 1, 0);
  auto* list = Adopt(new CVerticalListContainer(page->GetContentNode()));
  list->GetNode()->SetWidth(200);
  list->GetNode()->SetHeight(100);
  // Thirty rows of 20 make 600 of content in a list 100 high. No spacing is set, so the last row's
  // bottom ends exactly at 100, with no gap below it.
  for (int i = 0; i < 30; ++i) rows_.push_back(Row(list->GetContentNode(), 200, 20));
  Flush();
  CUISystem::Instance()->SetFocus(rows_[0]->GetNode());
  EXPECT_TRUE(page->OnKey(ActionEnd));
  Settle();
  EXPECT_EQ(FocusedRow(), 29);
  EXPECT_EQ(rows_[29]->GetNode()->GetAbsY() + 20, 100);

  // A page inside a page ends its walk below itself instead of offering End to itself again.
  CPageContainer* inner = MakePage(page->GetContentNode(), 1, 2);
  // MakePage has refilled rows_, so the 1 expected here is the inner page's second row and not a
  // row of the list.
  EXPECT_TRUE(inner->OnKey(ActionEnd));
  EXPECT_EQ(FocusedRow(), 1);
}

std::vector<UINT32> gTicks;
void CountTicks(void* item, const WIDGET_EVENT* event, void* value) { gTicks.push_back(event->Code); }

// With the period of 10 in force, three steps of one second give 3 ticks for a plain page and 6
// for a dialog. Had the first period of 5 stayed in use, the counts would differ.
TEST_F(PageTest, PageTimersTickOncePerPeriodTwiceInADialogAndDieWithTheirPage) {
  gTicks.clear();
  struct Case {
    bool dialog;
    size_t perSecond;
  } cases[] = {{false, 1}, {true, 2}};
  for (const Case& c : cases) {
    CPageContainer* page =
        c.dialog ? Adopt(new CDialogFrame(parent_->GetNode())) : Adopt(new CPageContainer(parent_->GetNode()));
    page->SetItemData(&item_);
    page->SetEventHandler(CountTicks);
    AttributeList attributes;
    ASSERT_TRUE(attributes.AppendU8(Attr::PageTimer, 5));
    ASSERT_TRUE(attributes.AppendU8(Attr::PageTimer, 10));  // the second period replaces the first
    page->ApplyAttributes(attributes.First());
    // The id is saved now because the page cannot be asked for it after its removal, when the test
    // checks that the timer has been given back.
    const INT32 id = page->PageTimerId();
    ASSERT_NE(id, 0);
    // Drops whatever arrived while the page was being set up, so that only the three timed steps
    // count.
    gTicks.clear();
    for (int i = 0; i < 3; ++i) {
      firmware_.Advance(1'000'000);
      CUISystem::Instance()->RunOnce(false);
    }
    EXPECT_EQ(gTicks, std::vector<UINT32>(3 * c.perSecond, static_cast<UINT32>(WidgetEventCode::Tick)));
    parent_->GetNode()->RemoveChild(page->GetNode());
    EXPECT_FALSE(CTimerService::Instance()->InUse(id));
    gTicks.clear();
    firmware_.Advance(2'000'000);
    CUISystem::Instance()->RunOnce(false);  // nothing ticks a freed page
    EXPECT_TRUE(gTicks.empty());
  }
}

TEST_F(PageTest, ASlideEndsAtTheFirstHomeAndAFadeLeavesThePageHidden) {
  CPageContainer* page = MakePage(parent_->GetNode(), 1, 0);
  page->GetNode()->SetX(10);
  page->OnSlideEnd();  // never slid: nothing moves
  EXPECT_EQ(page->GetNode()->GetX(), 10);
  EXPECT_EQ(gScreenSettled, 1);

  // gScreenSettled is 0 while the slide runs and goes back to 1 when it ends.
  page->SlideIn();
  EXPECT_EQ(gScreenSettled, 0);
  firmware_.Advance(200'000);
  CAnimationManager::Instance()->Step();
  EXPECT_GT(page->GetNode()->GetX(), 10);
  // The page is now somewhere to the right of 10. If this second call took the current position as
  // home, the page would come to rest there and the expectation of 10 below would fail.
  page->SlideIn();  // again during the slide: from the right edge to the same home
  Settle();
  EXPECT_EQ(page->GetNode()->GetX(), 10);
  EXPECT_EQ(gScreenSettled, 1);

  // With fadeOut set, the same call lowers the alpha and leaves X alone.
  page->fadeOut = true;
  page->SlideIn();
  firmware_.Advance(200'000);
  CAnimationManager::Instance()->Step();
  EXPECT_LT(page->GetNode()->GetAlpha(), 255);
  EXPECT_EQ(page->GetNode()->GetX(), 10);
  // Ending the fade early hides the page, then restores full alpha and clears the flag, so that
  // the page can be shown and slid in again later.
  page->OnSlideEnd();  // finished at once by the page code
  EXPECT_FALSE(page->GetNode()->IsVisible());
  EXPECT_EQ(page->GetNode()->GetAlpha(), 255);
  EXPECT_FALSE(page->fadeOut);
  Settle();  // the stopped slide does not run on
  EXPECT_FALSE(page->GetNode()->IsVisible());
}

std::vector<void*> gMoves;
// For a focus move, `value` is the item data of the control that got the focus, which lets the
// test compare plain pointers.
void RecordMoves(void* item, const WIDGET_EVENT* event, void* value) {
  if (event->Is(WidgetEventCode::FocusMovedToItem)) gMoves.push_back(value);
}

TEST_F(PageTest, TheSetupPageGivesLeftAndRightToItsTabBarAndReportsEveryFocusMove) {
  auto* setup = MakePage<CPexuSetupPageContainer>(parent_->GetNode(), 1, 0);
  setup->SetItemData(&item_);
  setup->SetEventHandler(RecordMoves);
  auto* tabs = Adopt(new CHorizontalListContainer(setup->GetContentNode()));
  tabs->GetNode()->SetWidth(200);
  tabs->GetNode()->SetHeight(20);
  std::vector<CControl*> tabRows;
  tabRows.reserve(3);
  for (int i = 0; i < 3; ++i) tabRows.push_back(Row(tabs->GetContentNode(), 40, 20));
  // The tab bar was added first, so it comes before this page among the setup page's children.
  // From here on rows_ holds this page's rows, and the tabs are reached through tabRows.
  MakePage(setup->GetContentNode(), 1, 3);
  int items[3] = {};
  // Each row gets a distinct address as its item data; the values behind the addresses are not
  // used.
  for (int i = 0; i < 3; ++i) rows_[i]->SetItemData(&items[i]);
  Flush();
  // Cleared before the first SetFocus, because that move is expected in the list too, ahead of the
  // one made by Down.
  gMoves.clear();
  CUISystem::Instance()->SetFocus(rows_[0]->GetNode());
  Key(ActionDown);
  EXPECT_EQ(gMoves, (std::vector<void*>{&items[0], &items[1]}));
  Key(ActionDown);
  Key(ActionDown);  // the page's end passes Down up, and the setup page ignores it
  EXPECT_EQ(FocusedRow(), 2);
  Key(ActionRight);  // from deep inside the page, to the tab bar
  EXPECT_EQ(Focused(), tabRows[0]->GetNode());
}

// Each container remembers the child the focus came through; when that child is removed, the
// next move starts at the near end instead of following a link to nothing.
TEST_F(PageTest, NavigationAfterTheLinkedChildWasRemovedStartsAtTheNearEnd) {
  // The kinds of container differ only in how they are made and in the event that moves forward in
  // them, so one body serves them all.
  struct Case {
    const char* name;
    CControl* (*make)(CRenderNode* parent);
    UINT32 event;
  } cases[] = {
      {"page", [](CRenderNode* p) -> CControl* { return new CPageContainer(p); }, ui_event::kNavigateDown},
      {"dialog", [](CRenderNode* p) -> CControl* { return new CDialogFrame(p); }, ui_event::kNavigateDown},
      {"tab bar", [](CRenderNode* p) -> CControl* { return new CHorizontalListContainer(p); },
       ui_event::kNavigateRight},
      {"scroll list", [](CRenderNode* p) -> CControl* { return new CScrollContainer(p); }, ui_event::kNavigateDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CControl* container = Adopt(c.make(parent_->GetNode()));
    container->GetNode()->SetWidth(200);
    container->GetNode()->SetHeight(100);
    AttributeList attributes;
    ASSERT_TRUE(attributes.AppendU32(Attr::Orientation, 0));
    container->ApplyAttributes(attributes.First());
    rows_.clear();
    for (int i = 0; i < 3; ++i) rows_.push_back(Row(container->GetContentNode(), 40, 20));
    Flush();
    CUISystem::Instance()->SetFocus(rows_[1]->GetNode());
    // Focusing a row makes the container link to it; this has to hold first, or the removal below
    // would test nothing.
    ASSERT_EQ(container->GetNode()->GetLinkedNode(), rows_[1]->GetNode());
    container->GetContentNode()->RemoveChild(rows_[1]->GetNode());
    EXPECT_EQ(container->GetNode()->GetLinkedNode(), nullptr);
    container->OnEvent(c.event);
    // Rows 0 and 2 remain. Forward navigation without a link starts from the near end and finds
    // row 0, not the row that followed the removed one.
    EXPECT_EQ(FocusedRow(), 0);
    router_->Focus()->ClearFocusables();
    parent_->GetNode()->RemoveChild(container->GetNode());
  }
}

// Adds nothing to the page fixture; it only groups the dialog tests under their own name.
class DialogTest : public PageTest {};

TEST_F(DialogTest, FocusCyclesInsideADialogAndNoEventLeavesIt) {
  // The page mode is 1, which passes Down up from the last row of a nested page. The dialog wraps
  // from row 2 to row 0 instead, and Up takes the same way back.
  CDialogFrame* dialog = MakePage<CDialogFrame>(parent_->GetNode(), 1, 3);
  CUISystem::Instance()->SetFocus(rows_[2]->GetNode());
  parent_->events.clear();
  Key(ActionDown);
  EXPECT_EQ(FocusedRow(), 0);
  Key(ActionUp);
  EXPECT_EQ(FocusedRow(), 2);
  Key(ActionNextField);
  EXPECT_EQ(FocusedRow(), 0);
  Key(ActionPageDown);
  EXPECT_EQ(FocusedRow(), 0);
  EXPECT_TRUE(NavigationOnly(parent_->events).empty());

  // Without a focusable control the events change nothing and end.
  for (CControl* row : rows_) {
    // Greying all three rows leaves the dialog with no row that can take the focus.
    row->SetState(WIDGET_STATE::Greyed);
    row->RegisterFocusable();
  }
  dialog->OnEvent(ui_event::kNavigateDown);
  dialog->OnEvent(ui_event::kNavigateUp);
  // The parent's record has not been cleared since the first key, so this covers the whole test.
  EXPECT_TRUE(NavigationOnly(parent_->events).empty());
}

}  // namespace

namespace {

TEST_F(DialogTest, TheDialogsOwnSlideMovesItBetweenItsPositionsAndEndsAtTheFinalOne) {
  CDialogFrame* dialog = MakePage<CDialogFrame>(parent_->GetNode(), 1, 0);
  // The end of the slide (100, 0) and the final position (90, 10) differ on purpose: coming to
  // rest at 90, 10 shows that the dialog is put at its final position and not left where the slide
  // ended.
  dialog->slideStartX = 0;
  dialog->slideStartY = 200;
  dialog->slideEndX = 100;
  dialog->slideEndY = 0;
  dialog->finalX = 90;
  dialog->finalY = 10;
  // The test starts the animation itself, so it also sets the flag that marks a slide in progress;
  // the end of the slide clears it.
  dialog->sliding = true;
  dialog->dialogSlide.Start();
  firmware_.Advance(200'000);  // half of 400 ms: an eased eighth of the way
  CAnimationManager::Instance()->Step();
  // Half the time gives 0.5 cubed, or 1/8, of the distance: X is 100 / 8 = 12.5, cut to 12, and Y
  // is 200 - 200 / 8 = 175.
  EXPECT_EQ(dialog->GetNode()->GetX(), 12);
  EXPECT_EQ(dialog->GetNode()->GetY(), 175);
  Settle();
  EXPECT_EQ(dialog->GetNode()->GetX(), 90);
  EXPECT_EQ(dialog->GetNode()->GetY(), 10);
  EXPECT_FALSE(dialog->sliding);
}

}  // namespace
