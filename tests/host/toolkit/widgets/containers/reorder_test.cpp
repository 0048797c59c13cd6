// Dragging items into a new order: the scroll container reports the items' own ids, the flow
// container reorders its row, and neither loses or corrupts an item on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/util/memory.h"
#include "tests/host/toolkit/widgets/containers/containers_test.h"
#include "toolkit/runtime/animation.h"
#include "toolkit/widgets/containers/flow_container.h"
#include "toolkit/widgets/containers/scroll_container.h"

namespace {

std::vector<std::vector<UINT16>> gOrders;

void RecordOrder(void* item, const WIDGET_EVENT* event, void* value) {
  ASSERT_TRUE(event->Is(WidgetEventCode::Activated));
  const auto* order = static_cast<const ITEM_ORDER*>(value);
  gOrders.emplace_back(order->Ids, order->Ids + order->Count);
}

class ReorderTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    gOrders.clear();
    parent_ = MakeParent();
  }
  // The focus order, walked from the first focusable entry.
  std::vector<CRenderNode*> FocusOrder() {
    std::vector<CRenderNode*> order;
    CFocusManager* focus = router_->Focus();
    CRenderNode* node = nullptr;
    focus->GetFocusNode(focus_kind::kFirstFocusable, &node);
    while (node != nullptr && order.size() < 40) {
      order.push_back(node);
      focus->SetFocus(node);
      CRenderNode* next = nullptr;
      focus->GetFocusNode(focus_kind::kNext, &next);
      node = next;
    }
    return order;
  }
  // Presses at (x, from), moves 4 pixels at a time to (x, to) along y (or along x), releases.
  void DragAlong(bool alongY, INT32 fixed, INT32 from, INT32 to) {
    const auto at = [&](INT32 v, auto f) {
      if (alongY) {
        f(static_cast<UINT32>(fixed), static_cast<UINT32>(v));
      } else {
        f(static_cast<UINT32>(v), static_cast<UINT32>(fixed));
      }
    };
    at(from, [&](UINT32 x, UINT32 y) { Press(x, y); });
    const INT32 step = to > from ? 4 : -4;
    for (INT32 v = from + step; step > 0 ? v < to : v > to; v += step) {
      at(v, [&](UINT32 x, UINT32 y) { Drag(x, y); });
    }
    at(to, [&](UINT32 x, UINT32 y) { Drag(x, y); });
    at(to, [&](UINT32 x, UINT32 y) { Release(x, y); });
  }
  EventRecorder* parent_ = nullptr;
};

// Twelve items of 12 pixels, more than a fixed order of ten could hold; the first one's id is 0.
class ScrollReorderTest : public ReorderTest {
 protected:
  void SetUp() override {
    ReorderTest::SetUp();
    list_ = Adopt(new CScrollContainer(parent_->GetNode()));
    list_->GetNode()->SetWidth(200);
    list_->GetNode()->SetHeight(150);
    ASSERT_TRUE(attributes_.AppendU32(Attr::Orientation, 0));
    list_->ApplyAttributes(attributes_.First());
    list_->SetItemData(&item_);
    list_->SetEventHandler(RecordOrder);
    for (int i = 0; i < 12; ++i) items_.push_back(Row(list_->GetContentNode(), 200, 12)->GetNode());
    const UINTN size = sizeof(ITEM_ID_LIST) + 12 * sizeof(UINT16);
    auto* value = static_cast<ITEM_ID_LIST*>(PoolAllocZero(size));
    ASSERT_NE(value, nullptr);
    auto* ids = reinterpret_cast<UINT16*>(value + 1);
    for (UINT16 i = 0; i < 12; ++i) ids[i] = i == 0 ? 0 : static_cast<UINT16>(100 + i);
    *value = {kItemIdListKind, 12, ids};
    list_->SetValue(value, size);
    Flush();
  }
  std::vector<UINT16> Ids(std::initializer_list<int> items) const {
    std::vector<UINT16> ids;
    for (int i : items) ids.push_back(i == 0 ? 0 : static_cast<UINT16>(100 + i));
    return ids;
  }
  CScrollContainer* list_ = nullptr;
  std::vector<CRenderNode*> items_;
};

TEST_F(ScrollReorderTest, TwelveItemsDragIntoANewOrderThatCarriesTheirOwnIds) {
  // The last item up to the top, then the first one down to the bottom.
  DragAlong(true, 100, 11 * 12 + 6, 6);
  ASSERT_EQ(gOrders.size(), 1u);
  EXPECT_EQ(gOrders.back(), Ids({11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  DragAlong(true, 100, 1 * 12 + 6, 11 * 12 + 6);
  ASSERT_EQ(gOrders.size(), 2u);
  EXPECT_EQ(gOrders.back(), Ids({11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));

  // Every item sits in its slot, and children and focus follow the new order.
  std::vector<CRenderNode*> expected = {items_[11]};
  for (int i = 1; i <= 10; ++i) expected.push_back(items_[i]);
  expected.push_back(items_[0]);
  std::vector<CRenderNode*> children;
  for (CRenderNode* c = list_->GetContentNode()->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    EXPECT_EQ(c->GetY(), static_cast<INT32>(children.size()) * 12);
    EXPECT_EQ(c->GetX(), 0);
    children.push_back(c);
  }
  EXPECT_EQ(children, expected);
  EXPECT_EQ(FocusOrder(), expected);
}

// Whatever the drags, fast or slow, every release leaves each item in one slot and reports
// every id exactly once, in the order the items now stand.
TEST_F(ScrollReorderTest, RandomDragsNeverLoseDuplicateOrMisplaceAnItem) {
  std::mt19937 random(20261229);
  for (int drag = 0; drag < 40; ++drag) {
    const INT32 from = static_cast<INT32>(random() % 144);
    const INT32 to = static_cast<INT32>(random() % 150);
    const INT32 step = 1 + static_cast<INT32>(random() % 30);
    Press(100, static_cast<UINT32>(from));
    for (INT32 y = from; y != to;) {
      y = to > y ? std::min(to, y + step) : std::max(to, y - step);
      Drag(100, static_cast<UINT32>(y));
    }
    Release(100, static_cast<UINT32>(to));
    ASSERT_EQ(gOrders.size(), static_cast<size_t>(drag + 1));
    std::vector<UINT16> sorted = gOrders.back();
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, Ids({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})) << "drag " << drag;
    std::vector<UINT16> standing;
    INT32 slot = 0;
    for (CRenderNode* c = list_->GetContentNode()->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
      ASSERT_EQ(c->GetY(), slot++ * 12) << "drag " << drag;
      standing.push_back(static_cast<UINT16>(c->GetId()));
    }
    ASSERT_EQ(standing, gOrders.back()) << "drag " << drag;
  }
}

TEST_F(ScrollReorderTest, AnItemDraggedLessThanHalfWayOrSidewaysReturnsToItsSlot) {
  Press(100, 30);
  Drag(160, 34);                    // 40 sideways, 4 down
  EXPECT_EQ(items_[2]->GetX(), 0);  // a vertical list keeps its items on their column
  Drag(160, 35);
  Release(160, 35);
  ASSERT_EQ(gOrders.size(), 1u);
  EXPECT_EQ(gOrders.back(), Ids({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(items_[2]->GetY(), 24);
}

TEST_F(ScrollReorderTest, AnItemRemovedDuringItsDragIsNotTouchedAgain) {
  Press(100, 30);
  Drag(100, 40);
  list_->GetContentNode()->RemoveChild(items_[2]);
  Drag(100, 60);
  Release(100, 60);
  EXPECT_TRUE(gOrders.empty());  // the drag ended with its item
  // The others closed up, and the next drag reports them all.
  EXPECT_EQ(items_[3]->GetY(), 24);
  DragAlong(true, 100, 6, 18);
  ASSERT_EQ(gOrders.size(), 1u);
  EXPECT_EQ(gOrders.back(), Ids({1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(ScrollReorderTest, AValueOfAnotherKindNumbersNothing) {
  const UINT16 ids[] = {7, 8};
  auto* value = static_cast<ITEM_ID_LIST*>(PoolAllocZero(sizeof(ITEM_ID_LIST)));
  ASSERT_NE(value, nullptr);
  *value = {203, 2, ids};
  list_->SetValue(value, sizeof(ITEM_ID_LIST));
  EXPECT_EQ(items_[0]->GetId(), 0);
  EXPECT_EQ(items_[1]->GetId(), 101);
}

// Five items of 40 in a list 100 high with 4 between them.
TEST_F(ReorderTest, ScrollListKeysSlideTheFocusedItemIntoViewAndPassTheEndsUp) {
  auto* list = Adopt(new CScrollContainer(parent_->GetNode()));
  list->GetNode()->SetWidth(200);
  list->GetNode()->SetHeight(100);
  ASSERT_TRUE(attributes_.AppendU32(Attr::Orientation, 0));
  ASSERT_TRUE(attributes_.AppendU32(Attr::ListSpacing, 4));
  list->ApplyAttributes(attributes_.First());
  std::vector<CRenderNode*> items;
  items.reserve(5);
  for (int i = 0; i < 5; ++i) items.push_back(Row(list->GetContentNode(), 200, 40)->GetNode());
  Flush();
  CUISystem::Instance()->SetFocus(items[1]);
  parent_->events.clear();
  Key(ActionDown);  // the third item (88..128) lies partly below: it slides up in 100 ms
  EXPECT_EQ(Focused(), items[2]);
  firmware_.Advance(110'000);
  CAnimationManager::Instance()->Step();
  EXPECT_EQ(items[2]->GetAbsY() + 40, 100 - 4);
  Key(ActionPageDown);  // nothing inside a vertical list
  EXPECT_EQ(Focused(), items[2]);
  Key(ActionDown);
  Key(ActionDown);
  Settle();
  EXPECT_EQ(Focused(), items[4]);
  Key(ActionDown);  // the last item hands Down to the parent
  EXPECT_EQ(Focused(), items[4]);
  EXPECT_EQ(parent_->events.back(), ui_event::kNavigateDown);
  Key(ActionHome);
  Settle();
  EXPECT_EQ(Focused(), items[0]);
  EXPECT_EQ(items[0]->GetAbsY(), 4);  // back at the start, one spacing from the top
}

TEST_F(ReorderTest, AHorizontalScrollListReordersAlongXAndKeepsItsItemsOnTheirRow) {
  auto* list = Adopt(new CScrollContainer(parent_->GetNode()));
  list->GetNode()->SetWidth(240);
  list->GetNode()->SetHeight(30);
  ASSERT_TRUE(attributes_.AppendU32(Attr::Orientation, 1));
  list->ApplyAttributes(attributes_.First());
  list->SetItemData(&item_);
  list->SetEventHandler(RecordOrder);
  std::vector<CRenderNode*> items;
  items.reserve(4);
  for (int i = 0; i < 4; ++i) items.push_back(Row(list->GetContentNode(), 50, 30)->GetNode());
  const UINTN size = sizeof(ITEM_ID_LIST) + 4 * sizeof(UINT16);
  auto* value = static_cast<ITEM_ID_LIST*>(PoolAllocZero(size));
  ASSERT_NE(value, nullptr);
  auto* ids = reinterpret_cast<UINT16*>(value + 1);
  for (UINT16 i = 0; i < 4; ++i) ids[i] = static_cast<UINT16>(7 - i);
  *value = {kItemIdListKind, 4, ids};
  list->SetValue(value, size);
  Flush();
  EXPECT_EQ(list->Layout()->HorizontalExtent(), 200);
  Press(25, 15);
  Drag(45, 25);
  EXPECT_EQ(items[0]->GetY(), 0);  // pinned to its row
  DragAlong(false, 25, 45, 85);
  ASSERT_EQ(gOrders.size(), 1u);
  EXPECT_EQ(gOrders.back(), (std::vector<UINT16>{6, 7, 5, 4}));
  EXPECT_EQ(items[0]->GetX(), 50);
  EXPECT_EQ(items[1]->GetX(), 0);
}

class FlowReorderTest : public ReorderTest {
 protected:
  void SetUp() override {
    ReorderTest::SetUp();
    flow_ = Adopt(new CFlowContainer(parent_->GetNode()));
    flow_->GetNode()->SetWidth(300);
    flow_->GetNode()->SetHeight(100);
    for (Attr id : {Attr::LayoutMarginX, Attr::LayoutMarginY, Attr::LayoutSpacingX, Attr::LayoutSpacingY}) {
      ASSERT_TRUE(attributes_.AppendU32(id, 10));
    }
    flow_->ApplyAttributes(attributes_.First());
    for (int i = 0; i < 4; ++i) items_.push_back(Row(flow_->GetContentNode(), 50, 20)->GetNode());
    Flush();
  }
  std::vector<INT32> Xs() const {
    std::vector<INT32> xs;
    xs.reserve(items_.size());
    for (const CRenderNode* n : items_) xs.push_back(n->GetX());
    return xs;
  }
  CFlowContainer* flow_ = nullptr;
  std::vector<CRenderNode*> items_;
};

TEST_F(FlowReorderTest, AChildDraggedPastItsNeighboursMiddleTradesPlaces) {
  EXPECT_EQ(Xs(), (std::vector<INT32>{10, 70, 130, 190}));
  DragAlong(false, 20, 35, 75);
  EXPECT_EQ(Xs(), (std::vector<INT32>{70, 10, 130, 190}));
  EXPECT_EQ(FocusOrder(), (std::vector<CRenderNode*>{items_[1], items_[0], items_[2], items_[3]}));
  // The new order holds when the row is arranged again.
  flow_->GetContentNode()->ArrangeChildren();
  EXPECT_EQ(Xs(), (std::vector<INT32>{70, 10, 130, 190}));

  DragAlong(false, 20, 95, 110);  // less than half a width: back home
  EXPECT_EQ(Xs(), (std::vector<INT32>{70, 10, 130, 190}));
}

// A child's reorder request (a drop-down closing, a panel passing one on) reaches the flow
// layout, which keeps no items: a child brought to the front for a press stays in its slot.
TEST_F(FlowReorderTest, AReorderRequestLeavesTheRowAsItStands) {
  CRenderNode* content = flow_->GetContentNode();
  content->MoveChildToTop(items_[0]);
  content->GetLayoutManager()->ReorderChildren(content);
  EXPECT_EQ(Xs(), (std::vector<INT32>{10, 70, 130, 190}));
}

TEST_F(FlowReorderTest, ADraggedChildIsHeldInsideTheMarginsAndSettlesWhenTooLarge) {
  Press(215, 20);
  Drag(295, 20);
  EXPECT_EQ(items_[3]->GetX(), 300 - 10 - 50);
  Drag(295, 150);
  EXPECT_EQ(items_[3]->GetY(), 100 - 10 - 20);
  Release(295, 150);
  EXPECT_EQ(Xs(), (std::vector<INT32>{10, 70, 130, 190}));

  // A child wider than its room rests at the start instead of bouncing between the bounds.
  items_[3]->SetWidth(400);
  Press(215, 20);
  Drag(225, 20);
  EXPECT_FALSE(CDeferredUpdateList::Instance()->Flush());
  EXPECT_EQ(items_[3]->GetX(), 10);
  Release(225, 20);
}

}  // namespace
