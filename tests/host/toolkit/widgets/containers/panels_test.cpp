// The sliding panel and the layout panel.
#include <gtest/gtest.h>

#include <vector>

#include "tests/host/toolkit/widgets/containers/containers_test.h"
#include "toolkit/runtime/animation.h"
#include "toolkit/widgets/containers/layout_panel.h"
#include "toolkit/widgets/containers/sliding_panel.h"

namespace {

class PanelTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    parent_ = MakeParent();
  }
  EventRecorder* parent_ = nullptr;
};

// A panel 100 x 80 at (100, 0) whose two rows sit at its top left.
class SlidingPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel_ = Adopt(new CSlidingPanel(parent_->GetNode()));
    panel_->GetNode()->SetX(100);
    panel_->GetNode()->SetWidth(100);
    panel_->GetNode()->SetHeight(80);
    ASSERT_TRUE(attributes_.AppendU32(Attr::Orientation, 0));
    panel_->ApplyAttributes(attributes_.First());
    for (int i = 0; i < 2; ++i) rows_.push_back(Row(panel_->GetContentNode(), 40, 20));
    Flush();
  }
  void Move(INT32 x, INT32 y) { router_->OnMove(x, y, 0); }
  bool Focusable(CControl* row) {
    CUISystem::Instance()->SetFocus(row->GetNode());
    return Focused() == row->GetNode();
  }
  CSlidingPanel* panel_ = nullptr;
  std::vector<CControl*> rows_;
};

TEST_F(SlidingPanelTest, TheTopRightCornerOpensItAndLeavingToTheLeftClosesIt) {
  Move(150, 50);
  Move(175, 10);  // inside, away from the corner
  EXPECT_FALSE(panel_->IsOpen());
  Move(195, 5);
  EXPECT_TRUE(panel_->IsOpen());
  firmware_.Advance(350'000);
  CAnimationManager::Instance()->Step();
  EXPECT_GT(panel_->GetNode()->GetX(), 100);  // coming in from the right
  EXPECT_LT(panel_->GetNode()->GetX(), 200);
  firmware_.Advance(360'000);  // 700 ms in all
  CAnimationManager::Instance()->Step();
  EXPECT_EQ(panel_->GetNode()->GetX(), 100);
  EXPECT_FALSE(panel_->IsAnimating());
  EXPECT_TRUE(panel_->GetContentNode()->IsVisible());
  EXPECT_TRUE(Focusable(rows_[1]));
  router_->Focus()->ClearFocusables();
  for (CControl* row : rows_) CUISystem::Instance()->AddFocusable(row->GetNode(), 1);

  Move(180, 70);
  Move(230, 70);   // out to the right
  Move(180, 130);  // out below
  EXPECT_TRUE(panel_->IsOpen());
  Move(180, 70);
  Move(50, 70);  // out to the left
  EXPECT_FALSE(panel_->IsOpen());
  Settle();
  EXPECT_FALSE(panel_->GetNode()->IsVisible());
  EXPECT_FALSE(panel_->GetContentNode()->IsVisible());
  EXPECT_FALSE(Focusable(rows_[0]));
}

std::vector<UINT32> gPanelEvents;
void RecordPanel(void* item, const WIDGET_EVENT* event, void* value) {
  gPanelEvents.push_back(value == nullptr ? 0 : *static_cast<UINT32*>(value));
  EXPECT_TRUE(event->Is(WidgetEventCode::PanelFocus));
}

class LayoutPanelTest : public PanelTest {
 protected:
  CLayoutPanel* Make(INT32 mode, int rows, INT32 width = 300, INT32 height = 100) {
    auto* panel = Adopt(new CLayoutPanel(parent_->GetNode()));
    panel->GetNode()->SetWidth(width);
    panel->GetNode()->SetHeight(height);
    EXPECT_TRUE(attributes_.AppendU32(Attr::PanelMode, static_cast<UINT32>(mode)));
    panel->ApplyAttributes(attributes_.First());
    for (int i = 0; i < rows; ++i) rows_.push_back(Row(panel->GetContentNode(), 60, 20));
    Flush();
    return panel;
  }
  int FocusedRow() const {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i]->GetNode() == Focused()) return static_cast<int>(i);
    }
    return -1;
  }
  std::vector<UINT32> Navigation() const {
    std::vector<UINT32> out;
    for (UINT32 code : parent_->events) {
      if (code >= 0x9000 && code < 0xA000) out.push_back(code);
    }
    return out;
  }
  std::vector<CControl*> rows_;
};

TEST_F(LayoutPanelTest, ModesPassOnOrCycleAndPlaceFromTheBottomRight) {
  Make(0, 3);
  CUISystem::Instance()->SetFocus(rows_[0]->GetNode());
  parent_->events.clear();
  Key(ActionLeft);
  Key(ActionRight);
  Key(ActionNextField);
  EXPECT_EQ(FocusedRow(), 0);
  EXPECT_EQ(Navigation(),
            (std::vector<UINT32>{ui_event::kNavigateLeft, ui_event::kNavigateRight, ui_event::kNextField}));
}

TEST_F(LayoutPanelTest, ModeOneCyclesWithTab) {
  Make(1, 3);
  CUISystem::Instance()->SetFocus(rows_[2]->GetNode());
  Key(ActionNextField);
  EXPECT_EQ(FocusedRow(), 0);
  Key(ActionLeft);
  EXPECT_EQ(FocusedRow(), 2);
}

TEST_F(LayoutPanelTest, ModeThreePlacesRightToLeftFromTheBottomRightCorner) {
  Make(3, 2);
  EXPECT_EQ(rows_[1]->GetNode()->GetX(), 300 - 60 - 10);
  EXPECT_EQ(rows_[1]->GetNode()->GetY(), 100 - 20);
  EXPECT_EQ(rows_[0]->GetNode()->GetX(), 230 - 60 - 15);
  CUISystem::Instance()->SetFocus(rows_[0]->GetNode());
  Key(ActionRight);
  EXPECT_EQ(FocusedRow(), 1);
  Key(ActionRight);
  EXPECT_EQ(FocusedRow(), 0);
}

TEST_F(LayoutPanelTest, TheHighlightBarShowsFocusAndHoverAndThePageHearsOfTheFocus) {
  ASSERT_TRUE(attributes_.AppendU32(Attr::BgColorFocused, 0xFF112233));
  ASSERT_TRUE(attributes_.AppendU32(Attr::BgColorHover, 0xFF445566));
  CLayoutPanel* panel = Make(0, 2);
  panel->SetItemData(&item_);
  panel->SetEventHandler(RecordPanel);
  CControl* outside = Row(parent_->GetNode(), 10, 10);
  CRenderNode* bar = panel->HighlightBar();
  gPanelEvents.clear();

  CUISystem::Instance()->SetFocus(rows_[0]->GetNode());
  EXPECT_EQ(bar->GetBackgroundColor(), 0xFF112233u);
  panel->OnEvent(ui_event::kPointerOverChild);  // hover while focused keeps the focused colour
  EXPECT_EQ(bar->GetBackgroundColor(), 0xFF112233u);
  panel->OnEvent(ui_event::kPointerLeftChild);
  EXPECT_EQ(bar->GetBackgroundColor(), 0xFF112233u);
  CUISystem::Instance()->SetFocus(outside->GetNode());
  EXPECT_EQ(bar->GetBackgroundColor(), 0u);
  panel->OnEvent(ui_event::kPointerOverChild);
  EXPECT_EQ(bar->GetBackgroundColor(), 0xFF445566u);
  panel->OnEvent(ui_event::kPointerLeftChild);
  EXPECT_EQ(bar->GetBackgroundColor(), 0u);
  EXPECT_EQ(gPanelEvents, (std::vector<UINT32>{0, 3}));  // entered (no value), left (3)
}

TEST_F(LayoutPanelTest, AnAutoHeightPanelTakesTheHeightItsChildrenNeed) {
  ASSERT_TRUE(attributes_.AppendU8(Attr::AutoHeight, 1));
  ASSERT_TRUE(attributes_.AppendU32(Attr::LayoutMarginY, 10));
  ASSERT_TRUE(attributes_.AppendU32(Attr::LayoutSpacingY, 5));
  CLayoutPanel* panel = Make(0, 6, 200, 30);  // two lines of three
  Flush();
  EXPECT_EQ(panel->Layout()->ContentHeight(), 10 + 20 + 5 + 20 + 10);
  EXPECT_EQ(panel->FrameNode()->GetHeight(), panel->Layout()->ContentHeight());
  EXPECT_EQ(panel->HighlightBar()->GetHeight(), panel->Layout()->ContentHeight() - 6);
}

}  // namespace
