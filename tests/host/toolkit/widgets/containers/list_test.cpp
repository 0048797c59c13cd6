// The vertical list, its viewport and the horizontal list.
#include <gtest/gtest.h>

#include <vector>

#include "tests/host/toolkit/widgets/containers/containers_test.h"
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
      const WIDGET_STATE state = i % 7 == 3 ? WIDGET_STATE::Greyed : i % 11 == 5 ? WIDGET_STATE::Hidden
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
  } cases[] = {{400, 800, -200, 100, 200}, {400, 16000, 0, 0, 10}, {400, 16000, -15600, 390, 10}, {400, 40000, 0, 0, 4}};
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

}  // namespace
