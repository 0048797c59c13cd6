// The vertical list, its viewport and the horizontal list.
#include <gtest/gtest.h>

#include <vector>

#include "tests/host/toolkit/widgets/containers/containers_test.h"
#include "toolkit/runtime/animation.h"
#include "toolkit/widgets/containers/horizontal_list_container.h"
#include "toolkit/widgets/containers/vertical_list_container.h"

namespace {

constexpr INT32 kRowHeight = 20;
constexpr INT32 kGap = 4;
constexpr INT32 kListHeight = 100;

// A 60-row list, 100 high: every seventh row (from the fourth) greyed, every eleventh (from the
// sixth) hidden, so the last row is greyed and the last focusable one is 58.
class ListTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    EventRecorder* parent = MakeParent();
    list_ = Adopt(new CVerticalListContainer(parent->GetNode()));
    list_->GetNode()->SetWidth(200);
    list_->GetNode()->SetHeight(kListHeight);
    ASSERT_TRUE(attributes_.AppendU32(Attr::ListSpacing, kGap));
    list_->ApplyAttributes(attributes_.First());
    for (int i = 0; i < 60; ++i) {
      const WIDGET_STATE state = i % 7 == 3    ? WIDGET_STATE::Greyed
                                 : i % 11 == 5 ? WIDGET_STATE::Hidden
                                               : WIDGET_STATE::Active;
      rows_.push_back(Row(list_->GetContentNode(), 200, kRowHeight, state));
    }
    Flush();
  }
  static bool Focusable(int i) { return i % 7 != 3 && i % 11 != 5; }
  int FocusedRow() const {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i]->GetNode() == Focused()) return static_cast<int>(i);
    }
    return -1;
  }
  INT32 Top(int row) const { return rows_[row]->GetNode()->GetAbsY(); }
  INT32 ContentY() const { return list_->GetContentNode()->GetY(); }

  CVerticalListContainer* list_ = nullptr;
  std::vector<CControl*> rows_;
};

TEST_F(ListTest, DownVisitsEveryActiveRowInOrderAndKeepsItInView) {
  CUISystem::Instance()->SetFocus(rows_[0]->GetNode());
  std::vector<int> visited = {FocusedRow()};
  for (int step = 0; step < 80; ++step) {
    Key(ActionDown);
    Settle();
    const int row = FocusedRow();
    ASSERT_GE(Top(row), 0) << "row " << row;
    ASSERT_LE(Top(row) + kRowHeight, kListHeight) << "row " << row;
    if (row == visited.back()) break;
    visited.push_back(row);
  }
  std::vector<int> expected;
  for (int i = 0; i < 60; ++i) {
    if (Focusable(i)) expected.push_back(i);
  }
  EXPECT_EQ(visited, expected);
  // Down on the last focusable row shows the greyed last row with the gap below it.
  EXPECT_EQ(Top(59) + kRowHeight, kListHeight - kGap);
}

TEST_F(ListTest, HomeEndAndPagesMoveTheFocusAndTheContent) {
  CUISystem::Instance()->SetFocus(rows_[0]->GetNode());
  Key(ActionEnd);
  Settle();
  EXPECT_EQ(FocusedRow(), 58);
  EXPECT_EQ(Top(59) + kRowHeight, kListHeight - kGap);

  // Home shows the first row with the gap above it.
  Key(ActionHome);
  Settle();
  EXPECT_EQ(FocusedRow(), 0);
  EXPECT_EQ(Top(0), kGap);

  // The fifth visible row (96..116) lies across the bottom edge: the page ends at its top,
  // and the focus goes to the first row wholly below the list's top.
  Key(ActionPageDown);
  EXPECT_EQ(ContentY(), -96);
  EXPECT_EQ(FocusedRow(), 6);

  Key(ActionPageUp);
  EXPECT_EQ(ContentY(), 0);
  Key(ActionPageUp);  // at the top: nothing
  EXPECT_EQ(ContentY(), 0);

  // The last page stops with the content's bottom at the list's bottom.
  for (int i = 0; i < 20; ++i) Key(ActionPageDown);
  const CRenderNode* content = list_->GetContentNode();
  EXPECT_EQ(content->GetY() + content->GetHeight(), kListHeight);
}

TEST_F(ListTest, AfterAFavouriteTheListShowsItsEndAndTheFocusStays) {
  CUISystem::Instance()->SetFocus(rows_[0]->GetNode());
  EXPECT_TRUE(list_->OnKey(kActionShowEnd));
  Settle();
  EXPECT_EQ(FocusedRow(), 0);
  EXPECT_EQ(Top(59) + kRowHeight, kListHeight - kGap);
}

TEST_F(ListTest, TheContainerEventBringsTheFocusedRowIntoViewAtOnce) {
  CUISystem::Instance()->SetFocus(rows_[40]->GetNode());  // far below the list
  list_->OnEvent(ui_event::kContainerEvent);
  EXPECT_EQ(Top(40) + kRowHeight, kListHeight - kGap);
  CUISystem::Instance()->SetFocus(rows_[2]->GetNode());  // now above it
  list_->OnEvent(ui_event::kContainerEvent);
  EXPECT_EQ(Top(2), kGap);
}

TEST_F(ListTest, TheWheelMovesTheFocusLikeTheArrows) {
  CUISystem::Instance()->SetFocus(rows_[2]->GetNode());
  Wheel(true);
  EXPECT_EQ(FocusedRow(), 4);  // 3 is greyed
  Wheel(false);
  Wheel(false);
  EXPECT_EQ(FocusedRow(), 1);
}

TEST_F(ListTest, TheThumbShowsThePositionAndDragsTheContentInProportion) {
  CScrollViewport* viewport = list_->Viewport();
  const INT32 contentHeight = list_->GetContentNode()->GetHeight();
  INT32 top = 0;
  INT32 height = 0;
  ASSERT_TRUE(viewport->GetThumb(&top, &height));
  EXPECT_EQ(top, 0);
  EXPECT_EQ(height, kListHeight - ((contentHeight - kListHeight) * kListHeight) / contentHeight);

  Press(192, 4);
  EXPECT_TRUE(viewport->Scroller().tracker.proportional);
  Drag(192, 19);
  Drag(192, 34);
  Drag(192, 49);
  Release(192, 49);
  EXPECT_EQ(ContentY(), (contentHeight * (4 - 49)) / 456);
  ASSERT_TRUE(viewport->GetThumb(&top, &height));
  EXPECT_EQ(top, -(ContentY() * kListHeight) / contentHeight);

  // The thumb is painted where it now is, in white, 3 pixels wide.
  PaintAndCompare("thumb moved");
  const gfx::Bitmap& screen = *compositor_->ScreenBitmap();
  EXPECT_EQ(screen.Row(top + 1)[191] | 0xFF000000, 0xFFFFFFFFu);
  EXPECT_NE(screen.Row(top + 1)[189], screen.Row(top + 1)[191]);

  Press(100, 50);  // a press away from the thumb drags the content itself
  EXPECT_FALSE(viewport->Scroller().tracker.proportional);
  Release(100, 50);
}

using ViewportTest = ContainerTest;

TEST_F(ViewportTest, TheThumbIsProportionalAndNeverVanishes) {
  struct Case {
    INT32 viewport, content, contentY, top, height;
  } cases[] = {
      {400, 800, -200, 100, 200}, {400, 16000, 0, 0, 10}, {400, 16000, -15600, 390, 10}, {400, 40000, 0, 0, 4}};
  for (const Case& c : cases) {
    auto* viewport = Adopt(new CScrollViewport(root_, viewport_axis::kVertical));
    viewport->GetNode()->SetWidth(100);
    viewport->GetNode()->SetHeight(c.viewport);
    auto* content = new CRenderNode(viewport->GetNode());
    content->SetHeight(c.content);
    viewport->SetContent(content);
    content->SetY(c.contentY);
    INT32 top = -1;
    INT32 height = -1;
    ASSERT_TRUE(viewport->GetThumb(&top, &height));
    EXPECT_EQ(top, c.top) << c.content;
    EXPECT_EQ(height, c.height) << c.content;
    content->SetHeight(c.viewport);  // no taller than the viewport: no thumb
    EXPECT_FALSE(viewport->GetThumb(&top, &height));
    root_->RemoveChild(viewport->GetNode());
  }
}

// A tab that counts the activations it receives.
class Tab : public CControl {
 public:
  using CControl::CControl;
  bool OnKey(UINT32 action) override {
    if (action != ActionSelect) return CControl::OnKey(action);
    ++activations;
    return true;
  }
  int activations = 0;
};

// Five tabs 60 wide with 5 between them, in a bar 200 wide.
class TabBarTest : public ContainerTest {
 protected:
  void Build(bool noWrap, bool activateOnMove) {
    parent_ = MakeParent();
    bar_ = Adopt(new CHorizontalListContainer(parent_->GetNode()));
    bar_->GetNode()->SetWidth(200);
    bar_->GetNode()->SetHeight(20);
    ASSERT_TRUE(attributes_.AppendU32(Attr::ListSpacing, 5));
    ASSERT_TRUE(attributes_.AppendU8(Attr::NoWrap, noWrap ? 1 : 0));
    ASSERT_TRUE(attributes_.AppendU8(Attr::ActivateOnMove, activateOnMove ? 1 : 0));
    bar_->ApplyAttributes(attributes_.First());
    for (int i = 0; i < 5; ++i) {
      auto* tab = Adopt(new Tab(bar_->GetContentNode()));
      tab->GetNode()->SetWidth(60);
      tab->GetNode()->SetHeight(20);
      tab->SetSelectable(true);
      tab->SetState(WIDGET_STATE::Active);
      tab->RegisterFocusable();
      tabs_.push_back(tab);
    }
    Flush();
  }
  int FocusedTab() const {
    for (size_t i = 0; i < tabs_.size(); ++i) {
      if (tabs_[i]->GetNode() == Focused()) return static_cast<int>(i);
    }
    return -1;
  }
  INT32 Left(int tab) const { return tabs_[tab]->GetNode()->GetAbsX(); }
  EventRecorder* parent_ = nullptr;
  CHorizontalListContainer* bar_ = nullptr;
  std::vector<Tab*> tabs_;
};

TEST_F(TabBarTest, RightWalksTheTabsSlidingEachIntoViewAndWrapsToTheStart) {
  Build(false, false);
  CUISystem::Instance()->SetFocus(tabs_[0]->GetNode());
  for (int expected = 1; expected < 5; ++expected) {
    Key(ActionRight);
    // A tab partly beyond the right edge is in place, one spacing from it, after 100 ms.
    firmware_.Advance(110'000);
    CAnimationManager::Instance()->Step();
    EXPECT_EQ(FocusedTab(), expected);
    EXPECT_LE(Left(expected) + 60, 200 - (expected >= 3 ? 5 : 0));
  }
  EXPECT_EQ(Left(4) + 60, 195);
  Key(ActionRight);
  Settle();
  EXPECT_EQ(FocusedTab(), 0);
  EXPECT_EQ(Left(0), 5);  // back at the start
  Key(ActionLeft);
  Settle();
  EXPECT_EQ(FocusedTab(), 4);
  EXPECT_EQ(Left(4) + 60, 195);
}

TEST_F(TabBarTest, WithoutWrappingLeftLeavesAtTheStartAndRightStopsAtTheEnd) {
  Build(true, false);
  CUISystem::Instance()->SetFocus(tabs_[0]->GetNode());
  parent_->events.clear();
  Key(ActionLeft);
  EXPECT_EQ(FocusedTab(), 0);
  EXPECT_EQ(parent_->events, (std::vector<UINT32>{ui_event::kNavigateLeft}));
  CUISystem::Instance()->SetFocus(tabs_[4]->GetNode());
  parent_->events.clear();
  Key(ActionRight);
  EXPECT_EQ(FocusedTab(), 4);
  EXPECT_TRUE(parent_->events.empty());
  // Up and Down from a tab go to the parent unchanged; delivered to the bar they move.
  Key(ActionDown);
  EXPECT_EQ(parent_->events, (std::vector<UINT32>{ui_event::kNavigateDown}));
  EXPECT_TRUE(bar_->OnKey(ActionUp));
  EXPECT_EQ(FocusedTab(), 3);
}

TEST_F(TabBarTest, ActivateOnMoveHandsEnterToEachTabItFocuses) {
  Build(false, true);
  CUISystem::Instance()->SetFocus(tabs_[0]->GetNode());
  Key(ActionRight);
  Key(ActionRight);
  Key(ActionLeft);
  EXPECT_EQ(FocusedTab(), 1);
  EXPECT_EQ(tabs_[1]->activations, 2);
  EXPECT_EQ(tabs_[2]->activations, 1);
  EXPECT_EQ(tabs_[0]->activations, 0);
}

}  // namespace
