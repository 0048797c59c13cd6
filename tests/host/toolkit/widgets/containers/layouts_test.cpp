// The layout managers on bare nodes: where children go, and what takes no room.
#include <gtest/gtest.h>

#include <vector>

#include "tests/host/toolkit/widgets/containers/containers_test.h"
#include "toolkit/widgets/containers/flow_layout.h"
#include "toolkit/widgets/containers/list_layout.h"
#include "toolkit/widgets/containers/pinned_layout.h"
#include "toolkit/widgets/containers/scroll_layout.h"

namespace {

struct Size {
  INT32 w, h;
};
struct Place {
  INT32 x, y;
  bool operator==(const Place&) const = default;
};

class LayoutTest : public ContainerTest {
 protected:
  // A node of the size with the manager, and bare children of the given sizes.
  CRenderNode* Node(INT32 w, INT32 h, CLayoutManager* manager) {
    auto* node = new CRenderNode(root_);
    node->SetWidth(w);
    node->SetHeight(h);
    node->SetLayoutManager(manager);
    // Drops the reference the test got from new. The node keeps the manager alive from here on, so
    // a test may go on using its layout pointer until it removes the node.
    manager->Release();
    return node;
  }
  std::vector<CRenderNode*> Children(CRenderNode* node, const std::vector<Size>& sizes) {
    std::vector<CRenderNode*> children;
    for (const Size& s : sizes) {
      auto* child = new CRenderNode(node);
      child->SetWidth(s.w);
      child->SetHeight(s.h);
      node->OnChildAdded(child);
      children.push_back(child);
    }
    return children;
  }
  // Reads positions back in the order of the given list, so that a whole arrangement can be
  // compared in one expectation.
  static std::vector<Place> Places(const std::vector<CRenderNode*>& children) {
    std::vector<Place> places;
    places.reserve(children.size());
    for (const CRenderNode* c : children) places.push_back({c->GetX(), c->GetY()});
    return places;
  }
};

TEST_F(LayoutTest, ListsStackVisibleChildrenWithTheirGapAndSkipTheRest) {
  for (INT32 axis : {list_axis::kVertical, list_axis::kHorizontal}) {
    CRenderNode* node = Node(300, 300, new CListLayout(axis, 5, 3));
    // Square children let the same numbers serve both axes. With the second hidden and the third
    // excluded, the fourth follows the first directly: 5 + 10 + 3 = 18. Once the second is shown
    // again it takes 18, and the fourth moves to 18 + 20 + 3 = 41.
    auto rows = Children(node, {{10, 10}, {20, 20}, {30, 30}, {40, 40}});
    rows[1]->SetVisible(false);
    rows[2]->SetNoParentArrange(true);
    node->ArrangeChildren();
    const INT32 along3 = axis == list_axis::kVertical ? rows[3]->GetY() : rows[3]->GetX();
    EXPECT_EQ(along3, 5 + 10 + 3) << "axis " << axis;  // the hidden and the excluded child take no room
    rows[1]->SetVisible(true);
    node->ArrangeChildren();
    const INT32 along1 = axis == list_axis::kVertical ? rows[1]->GetY() : rows[1]->GetX();
    EXPECT_EQ(along1, 18);
    EXPECT_EQ(axis == list_axis::kVertical ? rows[3]->GetY() : rows[3]->GetX(), 18 + 20 + 3);
    root_->RemoveChild(node);
  }
}

TEST_F(LayoutTest, PinnedChildrenStepPastObstacles) {
  // In the wrapping case the second child ends at 105 + 90 = 195, so a third would begin at 200
  // and has to go to a new row at 10 + 30 + 5 = 45. The fixed child ends at 50, which with a
  // spacing of 4 gives 54. In the corner case the child ends at 290 of 300 across but at the very
  // bottom, 80 + 20 = 100. The last child is wider than its node, so it goes below the lower
  // obstacle, at 60 + 50 = 110.
  struct Case {
    const char* name;
    INT32 mode, startX, startY, spacingX, spacingY, width, height;
    std::vector<Size> free;
    std::vector<Place> fixed;  // a 50 x 50 child at each, excluded from arrangement
    std::vector<Place> expected;
  } cases[] = {
      {"wraps into a second row",
       0,
       10,
       10,
       5,
       5,
       200,
       100,
       {{90, 30}, {90, 30}, {90, 30}},
       {},
       {{10, 10}, {105, 10}, {10, 45}}},
      {"passes a fixed child", 0, 0, 0, 4, 0, 200, 100, {{40, 20}}, {{0, 0}}, {{54, 0}}},
      {"from the bottom-right corner", 3, 0, 0, 0, 0, 300, 100, {{60, 20}}, {}, {{230, 80}}},
      {"touching edges do not overlap", 0, 50, 0, 0, 0, 200, 100, {{40, 20}}, {{0, 0}}, {{50, 0}}},
      {"too wide: below every obstacle", 0, 0, 0, 0, 0, 100, 300, {{150, 20}}, {{0, 0}, {0, 60}}, {{0, 110}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* layout = new CPinnedLayout();
    layout->SetMode(c.mode);
    layout->SetMarginX(c.startX);
    layout->SetMarginY(c.startY);
    layout->SetSpacingX(c.spacingX);
    layout->SetSpacingY(c.spacingY);
    CRenderNode* node = Node(c.width, c.height, layout);
    for (const Place& p : c.fixed) {
      auto* fixed = new CRenderNode(node);
      // Excluded from arrangement, the fixed child stays where the test puts it and acts only as
      // an obstacle.
      fixed->SetNoParentArrange(true);
      fixed->SetWidth(50);
      fixed->SetHeight(50);
      fixed->SetX(p.x);
      fixed->SetY(p.y);
    }
    auto children = Children(node, c.free);
    node->ArrangeChildren();
    EXPECT_EQ(Places(children), c.expected);
    root_->RemoveChild(node);
  }
}

TEST_F(LayoutTest, PinnedContentHeightCoversTheLeadingVisibleChildren) {
  auto* layout = new CPinnedLayout();
  layout->SetMarginY(10);
  layout->SetSpacingY(5);
  layout->SetMarginX(10);
  CRenderNode* node = Node(200, 100, layout);
  // Two children fill the first row and the third starts the second, so the height counts two
  // rows, one spacing and the margin above and below: 85.
  auto children = Children(node, {{90, 30}, {90, 30}, {90, 30}});
  node->ArrangeChildren();
  EXPECT_EQ(layout->ContentHeight(), 10 + 30 + 5 + 30 + 10);
  children[0]->SetVisible(false);
  node->ArrangeChildren();
  EXPECT_EQ(layout->ContentHeight(), 0);  // a hidden first child: nothing measured
  root_->RemoveChild(node);
}

TEST_F(LayoutTest, PinnedPlacementEndsWithANegativeSpacing) {
  auto* layout = new CPinnedLayout();
  // A step past an obstacle goes to its right edge plus the spacing. With -60 and a width of 50
  // that is 10 to the left of the obstacle's own left edge, so stepping alone makes no progress.
  // The test has no expectation: it passes by coming back from the arrangement.
  layout->SetSpacingX(-60);
  CRenderNode* node = Node(200, 100, layout);
  auto* fixed = new CRenderNode(node);
  fixed->SetNoParentArrange(true);
  fixed->SetWidth(50);
  fixed->SetHeight(50);
  Children(node, {{40, 20}});
  node->ArrangeChildren();  // returns: the steps are bounded
  root_->RemoveChild(node);
}

TEST_F(LayoutTest, AFlowRowBreaksWhenTheTrailingGapDoesNotFit) {
  auto* layout = new CFlowLayout();
  layout->SetMarginX(10);
  layout->SetMarginY(10);
  layout->SetSpacingX(10);
  layout->SetSpacingY(10);
  CRenderNode* node = Node(330, 200, layout);
  // The second child is taller than the first, and the row takes its height: the next row starts
  // at 10 + 30 + 10 = 50.
  auto children = Children(node, {{100, 20}, {100, 30}, {100, 20}, {100, 20}});
  children[3]->SetVisible(false);
  node->ArrangeChildren();
  // 230 + 100 + 10 = 340 exceeds 330, although the third would end at 330.
  EXPECT_EQ(Places({children[0], children[1], children[2]}), (std::vector<Place>{{10, 10}, {120, 10}, {10, 50}}));
  root_->RemoveChild(node);
}

TEST_F(LayoutTest, TheScrollExtentSpansTheVisibleItemsAndBothOffsets) {
  auto* layout = new CScrollLayout();
  layout->SetAxis(list_axis::kVertical);
  layout->SetStartOffset(6);
  layout->SetSpacing(4);
  CRenderNode* node = Node(100, 100, layout);
  EXPECT_EQ(layout->VerticalExtent(), 0);  // no items
  auto items = Children(node, {{100, 20}, {100, 20}, {100, 20}});
  // The hidden last item adds neither its height nor a gap. The start offset of 6 counts once
  // above the items and once below them, which makes the extent 44 + 12 = 56.
  items[2]->SetVisible(false);
  node->ArrangeChildren();
  EXPECT_EQ(items[1]->GetY(), 6 + 20 + 4);
  EXPECT_EQ(layout->VerticalExtent(), (20 + 4 + 20) + 2 * 6);
  root_->RemoveChild(node);
}

}  // namespace
