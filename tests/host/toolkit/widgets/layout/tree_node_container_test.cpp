#include "toolkit/widgets/layout/tree_node_container.h"

#include <gtest/gtest.h>

#include "engine/core/util/strings.h"
#include "tests/host/toolkit/widgets/base/widget_test.h"
#include "toolkit/runtime/deferred_update.h"
#include "toolkit/widgets/base/class_tags.h"

namespace {

// Stands in for the vertical list: a tagged control whose frame is the viewport and whose
// content node holds the rows.
class ListStandIn : public CControl {
 public:
  explicit ListStandIn(CRenderNode* parent) : CControl(parent) {
    SetTag(class_tag::kVerticalListContainer);
    content_ = new CRenderNode(FrameNode());
  }
  CRenderNode* GetContentNode() override { return content_; }

 private:
  CRenderNode* content_;
};

class TreeTest : public WidgetTest {
 protected:
  CTreeNodeContainer* Row(CRenderNode* parent, bool expandable = true) {
    auto* row = Adopt(new CTreeNodeContainer(parent));
    AttributeList list;
    list.AppendU32(Attr::Width, 200);
    list.AppendU32(Attr::Height, CTreeNodeContainer::kRowHeight);
    list.AppendU8(static_cast<Attr>(348), expandable ? 1 : 0);
    row->ApplyAttributes(list.First());
    MakeInteractive(row);
    row->SetValueType(VALUE_TYPE::String);
    row->SetValue(DuplicateString(u"Row"), 8);
    return row;
  }
  // Binds the tree in the order the page code does: states once every row exists.
  void Bind(std::initializer_list<CTreeNodeContainer*> rows) {
    for (CTreeNodeContainer* row : rows) {
      row->SetState(row == greyed_ ? WIDGET_STATE::Greyed : WIDGET_STATE::Active);
      row->RegisterFocusable();
    }
  }
  CRenderNode* Focused() { return router_->Focus()->FocusedNode(); }
  CTreeNodeContainer* greyed_ = nullptr;
};

TEST_F(TreeTest, KeysWalkTheRowsInTheOrderShown) {
  CRenderNode* top = MakeParent()->GetNode();
  CTreeNodeContainer* a = Row(top);
  CTreeNodeContainer* a1 = Row(a->GetContentNode(), false);
  CTreeNodeContainer* a2 = Row(a->GetContentNode(), false);
  CTreeNodeContainer* b = Row(top);
  CTreeNodeContainer* b1 = Row(b->GetContentNode(), false);
  greyed_ = Row(top, false);
  CTreeNodeContainer* d = Row(top, false);
  Bind({a, a1, a2, b, b1, greyed_, d});
  EXPECT_FALSE(a1->GetNode()->IsVisible()) << "a nested row waits for its parent to open";
  EXPECT_TRUE(greyed_->IsExcluded());

  struct Step {
    CTreeNodeContainer* from;
    ACTION_CODE key;
    CTreeNodeContainer* to;
  };
  const auto walk = [&](std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
      CUISystem::Instance()->SetFocus(step.from->GetNode());
      ASSERT_EQ(Focused(), step.from->GetNode());
      EXPECT_TRUE(step.from->OnKey(step.key));
      EXPECT_EQ(Focused(), step.to->GetNode());
    }
  };
  // All collapsed: Down goes from sibling to sibling, over the greyed row.
  walk({{a, ActionDown, b}, {b, ActionDown, d}, {d, ActionUp, b}, {b, ActionUp, a}});
  EXPECT_TRUE(a->OnKey(ActionRight));
  EXPECT_TRUE(a->IsExpanded());
  EXPECT_TRUE(a1->GetNode()->IsVisible());
  walk({{a, ActionDown, a1}, {a1, ActionDown, a2}, {a2, ActionDown, b}, {a1, ActionUp, a}, {b, ActionUp, a2}});
  b->Expand();
  walk({{d, ActionUp, b1}, {b1, ActionUp, b}, {b1, ActionDown, d}});
  EXPECT_TRUE(a->OnKey(ActionLeft));
  EXPECT_FALSE(a1->GetNode()->IsVisible());
  walk({{b, ActionUp, a}});
}

TEST_F(TreeTest, BroadcastsOpenAndCloseRowsAndAFocusedChildIsLinked) {
  EventRecorder* recorder = MakeParent();
  CTreeNodeContainer* row = Row(recorder->GetNode());
  CTreeNodeContainer* first = Row(row->GetContentNode(), false);
  CTreeNodeContainer* second = Row(row->GetContentNode(), false);
  Bind({row, first, second});
  recorder->GetNode()->BroadcastEvent(ui_event::kExpandAll);
  EXPECT_TRUE(row->IsExpanded());
  EXPECT_TRUE(second->GetNode()->IsVisible());
  recorder->GetNode()->BroadcastEvent(ui_event::kCollapseAll);
  EXPECT_FALSE(row->IsExpanded());
  EXPECT_FALSE(second->GetNode()->IsVisible());

  row->Expand();
  recorder->events.clear();
  CUISystem::Instance()->SetFocus(second->GetNode());
  EXPECT_EQ(row->GetNode()->GetLinkedNode(), second->GetNode());
  EXPECT_EQ(row->Layout()->currentItem, 1);
  EXPECT_EQ(gFocusedWidgetNode.Get(), row->GetNode()) << "every container on the way links the child";
  EXPECT_EQ(recorder->events, (std::vector<UINT32>{ui_event::kChildFocused}));
}

TEST_F(TreeTest, NavigationOfALeafRowBubblesAndEnterActivates) {
  EventRecorder* recorder = MakeParent();
  CTreeNodeContainer* leaf = Row(recorder->GetNode(), false);
  Bind({leaf});
  copyBytes = sizeof(UINT32);
  EXPECT_TRUE(leaf->OnKey(ActionLeft));
  EXPECT_TRUE(leaf->OnKey(ActionNextField));
  EXPECT_FALSE(leaf->OnKey(ActionEscape));
  EXPECT_EQ(recorder->events, (std::vector<UINT32>{ui_event::kNavigateLeft, ui_event::kNextField}));
  EXPECT_TRUE(leaf->OnKey(ActionSelect));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, 9u);
  ASSERT_NE(calls[0].value, nullptr);
  EXPECT_EQ(calls[0].copied, 0u);
}

TEST_F(TreeTest, ClicksToggleAtTheArrowAndActivateAtTheRightOfTheTitle) {
  CRenderNode* top = MakeParent()->GetNode();
  CTreeNodeContainer* row = Row(top);
  Row(row->GetContentNode(), false);
  Bind({row});
  const INT32 width = row->FrameNode()->GetWidth();
  ASSERT_EQ(width, kWidth - CTreeLayout::kIndent);
  EXPECT_EQ(row->Title()->GetNode()->GetHeight(), CTreeNodeContainer::kRowHeight);
  EXPECT_EQ(row->Title()->GetNode()->GetX(), CTreeLayout::kIndent) << "the title sits right of the arrow";
  row->OnClick(21, 5, 0, nullptr);
  EXPECT_FALSE(row->IsExpanded());
  row->OnClick(20, 5, 0, nullptr);
  EXPECT_TRUE(row->IsExpanded());
  row->OnClick(20, 5, 0, nullptr);
  EXPECT_FALSE(row->IsExpanded());
  row->OnClick(width - 1, 24, 0, nullptr);
  EXPECT_TRUE(calls.empty());
  row->OnClick(width - 1, 1, 0, nullptr);
  EXPECT_EQ(calls.size(), 1u);
  row->SetItemData(reinterpret_cast<void*>(~UINTN{0}));
  row->OnClick(width - 1, 1, 0, nullptr);
  EXPECT_EQ(calls.size(), 1u) << "no item, no event";
}

TEST_F(TreeTest, TheLayoutIndentsShownChildrenAndMeasuresThem) {
  CRenderNode* node = MakeParent()->GetNode();
  auto* layout = new CTreeLayout();
  node->SetLayoutManager(layout);
  layout->Release();
  layout->SetMarginX(4);
  layout->SetMarginY(3);
  layout->SetSpacingY(2);
  CRenderNode* children[3];
  for (CRenderNode*& child : children) {
    child = new CRenderNode(node);
    node->OnChildAdded(child);
    child->SetHeight(10);
  }
  children[1]->SetVisible(false);
  layout->Arrange(node);
  EXPECT_EQ(layout->ChildCount(), 3);
  EXPECT_EQ(children[0]->GetX(), 24);
  EXPECT_EQ(children[0]->GetY(), 3);
  EXPECT_EQ(children[2]->GetY(), 15) << "a hidden child takes no room";
  EXPECT_EQ(layout->ContentHeight(), 28);
  node->RemoveChild(children[0]);
  EXPECT_EQ(layout->ChildCount(), 2);
  EXPECT_EQ(layout->ItemCount(), 2);
  EXPECT_EQ(children[2]->GetY(), 3);
}

TEST_F(TreeTest, AnOpenRowGrowsWithItsChildrenAndItsWatcherDiesWithIt) {
  CRenderNode* top = MakeParent()->GetNode();
  auto* row = Adopt(new CTreeNodeContainer(top));
  AttributeList list;
  list.AppendU32(Attr::Width, 200);
  list.AppendU8(Attr::AutoHeight, 1);
  list.AppendU8(static_cast<Attr>(348), 1);
  row->GetNode()->SetAutoHeight(true);
  row->ApplyAttributes(list.First());
  row->Title()->GetNode()->SetHeight(CTreeNodeContainer::kRowHeight);
  CTreeNodeContainer* child = Row(row->GetContentNode(), false);
  row->SetState(WIDGET_STATE::Active);
  child->SetState(WIDGET_STATE::Active);
  row->Expand();
  CDeferredUpdateList::Instance()->Flush();
  EXPECT_EQ(row->FrameNode()->GetHeight(), 2 * CTreeNodeContainer::kRowHeight);
  row->Collapse();
  CDeferredUpdateList::Instance()->Flush();
  EXPECT_EQ(row->FrameNode()->GetHeight(), CTreeNodeContainer::kRowHeight);
  // A change reported just before the row goes finds no row when the list is flushed.
  row->Expand();
  top->RemoveChild(row->GetNode());
  CDeferredUpdateList::Instance()->Flush();
}

TEST_F(TreeTest, FocusKeepsTheRowInsideTheListAndPagesMoveByAScreen) {
  auto* list = Adopt(new ListStandIn(MakeParent()->GetNode()));
  list->GetNode()->SetY(10);
  list->GetNode()->SetWidth(200);
  list->GetNode()->SetHeight(5 * CTreeNodeContainer::kRowHeight);
  CRenderNode* content = list->GetContentNode();
  content->SetHeight(20 * CTreeNodeContainer::kRowHeight);
  std::vector<CTreeNodeContainer*> rows;
  for (int i = 0; i < 20; ++i) {
    rows.push_back(Row(content, false));
    rows.back()->GetNode()->SetY(i * CTreeNodeContainer::kRowHeight);
  }
  for (CTreeNodeContainer* row : rows) {
    row->SetState(WIDGET_STATE::Active);
    row->RegisterFocusable();
  }
  CUISystem::Instance()->SetFocus(rows[7]->GetNode());
  EXPECT_EQ(rows[7]->GetNode()->GetAbsY() + CTreeNodeContainer::kRowHeight, 10 + 5 * CTreeNodeContainer::kRowHeight)
      << "a row below the view comes up to its bottom";
  CUISystem::Instance()->SetFocus(rows[1]->GetNode());
  EXPECT_EQ(rows[1]->GetNode()->GetAbsY(), 10) << "a row above the view comes down to its top";

  EXPECT_TRUE(rows[1]->OnKey(ActionPageDown));
  const INT32 afterDown = content->GetY();
  EXPECT_LE(afterDown, -5 * CTreeNodeContainer::kRowHeight + CTreeNodeContainer::kRowHeight);
  EXPECT_NE(Focused(), rows[1]->GetNode());
  auto* focused = static_cast<CTreeNodeContainer*>(Focused()->GetOwner());
  EXPECT_TRUE(focused->OnKey(ActionPageUp));
  EXPECT_GT(content->GetY(), afterDown);
  EXPECT_LE(content->GetY(), 0);
}

}  // namespace
