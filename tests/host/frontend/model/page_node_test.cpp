// The page-node tree: links, searches, table rows, trees from tables and their attributes.

#include <gtest/gtest.h>

#include <vector>

#include "frontend/model/attribute_sets.h"
#include "frontend/model/page_node.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/session/session.h"
#include "tests/fake/firmware_test.h"

namespace {

class PageNodeTest : public FirmwareTest {
 protected:
  void TearDown() override {
    gScaleX = 1.0f;
    gScaleY = 1.0f;
  }
};

// A root with children a, b, c; b has a child d.
struct SmallTree {
  PAGE_NODE root, a, b, c, d;
  SmallTree() {
    root.nodeId = 7;
    a.nodeId = 1;
    b.nodeId = 2;
    c.nodeId = 7;
    d.nodeId = 4;
    AppendChildNode(&root, &a);
    AppendChildNode(&root, &b);
    AppendChildNode(&root, &c);
    AppendChildNode(&b, &d);
  }
};

TEST_F(PageNodeTest, SearchesWalkInPreOrderAndNeverReturnTheRootById) {
  SmallTree tree;
  EXPECT_EQ(FindNodeById(&tree.root, 7), &tree.c);
  EXPECT_EQ(FindNodeById(&tree.root, 4), &tree.d);
  EXPECT_EQ(FindNodeById(&tree.root, 99), nullptr);
  PAGE_ITEM item = {};
  tree.d.item = &item;
  EXPECT_EQ(FindNodeByItem(&item, &tree.root), &tree.d);
  tree.root.item = &item;
  EXPECT_EQ(FindNodeByItem(&item, &tree.root), &tree.root);
}

TEST_F(PageNodeTest, RemovingTheFirstChildKeepsTheRestLinked) {
  SmallTree tree;
  RemoveChildNode(&tree.root, &tree.a);
  EXPECT_EQ(tree.root.firstChild, &tree.b);
  EXPECT_EQ(tree.b.prevSibling, nullptr);
  RemoveChildNode(&tree.root, &tree.c);
  EXPECT_EQ(tree.b.nextSibling, nullptr);
  // A node that is not a child changes nothing.
  RemoveChildNode(&tree.root, &tree.d);
  EXPECT_EQ(tree.b.firstChild, &tree.d);
}

PAGE_TABLE_ROW Row(UINT32 id) { return {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::None, 0, id, 0}; }

TEST_F(PageNodeTest, RemovingATableRowMovesTheRestUpAndCountsTheTerminator) {
  struct Case {
    std::vector<UINT32> ids;
    UINT32 key;
    std::vector<UINT32> expected;
    UINTN count;
  };
  const Case cases[] = {
      {{5, 6, 7, 0, 9}, 6, {5, 7, 0, 0, 9}, 3},  // the terminator moves up with the rest
      {{5, 6, 7, 0}, 42, {5, 6, 7, 0}, 4},       // no such row: the rows stay as they were
      {{5, 6, 7}, 7, {5, 6, 0}, 3},              // no terminator: the last row is zeroed
  };
  for (const Case& c : cases) {
    std::vector<PAGE_TABLE_ROW> rows;
    for (UINT32 id : c.ids) rows.push_back(Row(id));
    UINTN count = rows.size();
    ASSERT_EQ(RemovePageTableRow(rows.data(), &count, &c.key), EFI_SUCCESS);
    std::vector<UINT32> ids;
    for (const PAGE_TABLE_ROW& row : rows) ids.push_back(row.rowId);
    EXPECT_EQ(ids, c.expected) << "key " << c.key;
    EXPECT_EQ(count, c.count) << "key " << c.key;
  }
  UINTN zero = 0;
  const UINT32 key = 1;
  EXPECT_EQ(RemovePageTableRow(nullptr, &zero, &key), EFI_INVALID_PARAMETER);
}

void Activate(PAGE_ITEM*) {}

constexpr UINT32 kRootId = 0x500;
constexpr UINT32 kButtonId = 0x501;
constexpr ATTRIBUTE_SET_ENTRY kAttributes[] = {
    {kButtonId, 301, {100}},         // x, scaled
    {kButtonId, 302, {100}},         // y, scaled
    {kButtonId, 305, {1, 2, 3, 4}},  // a colour, copied
    {kButtonId, 9999, {1}},          // an id nobody reads: dropped
    {kButtonId, 0, {}},
    {0, 0, {}},
};

TEST_F(PageNodeTest, ATableBecomesATreeWithScaledAttributesAndGoesWithoutLeaks) {
  const PAGE_TABLE_ROW rows[] = {
      {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, 1, kRootId},
      {Activate, 0, 42, VALUE_TYPE::String, WIDGET_TYPE::Button, 1, 2, kButtonId},
      {nullptr, 7, 43, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, 1, 3, 0x502},
  };
  gScaleX = 1280.0f / 1024.0f;
  gScaleY = 1024.0f / 768.0f;
  PAGE_NODE* root = BuildNodeTree(
      rows, 3, [](const PAGE_TABLE_ROW& row) { return 0x10000 + row.rowId; }, kAttributes);
  ASSERT_NE(root, nullptr);
  PAGE_NODE* button = root->firstChild;
  ASSERT_NE(button, nullptr);
  PAGE_NODE* label = button->nextSibling;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(button->item->kind, 0x10002u);
  EXPECT_EQ(button->item->Cells()->StringId(), 42);
  EXPECT_EQ(button->item->Cells()->Activation(), &Activate);
  EXPECT_EQ(button->bindHandler, 1);
  EXPECT_EQ(label->bindHandler, 0);
  EXPECT_EQ(label->item->Cells()->cell1, 7u);
  // Every node gets level 4, with or without a set of its own.
  EXPECT_EQ(label->pendingLevel, pending::kValue);
  EXPECT_EQ(label->attributes, nullptr);
  const LAYOUT_ATTRIBUTE* x = FindAttribute(button->attributes, Attr::X);
  const LAYOUT_ATTRIBUTE* y = FindAttribute(button->attributes, Attr::Y);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(x->I32(), 125);
  EXPECT_EQ(y->I32(), 133);
  EXPECT_EQ(FindAttribute(button->attributes, Attr::FgColor)->U32(), 0x04030201u);
  EXPECT_EQ(FindAttribute(button->attributes, static_cast<Attr>(9999)), nullptr);
  FreeNodeTree(&root);
  ReleaseDeferred();
  EXPECT_EQ(root, nullptr);
}

TEST_F(PageNodeTest, ATreeFreedDuringAHandlerStaysReadableUntilTheLoopIsBack) {
  const PAGE_TABLE_ROW rows[] = {
      {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, 1, kRootId},
      {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, 1, 2, kButtonId},
  };
  PAGE_NODE* root = BuildNodeTree(rows, 2, nullptr, nullptr);
  ASSERT_NE(root, nullptr);
  PAGE_ITEM* item = root->firstChild->item;
  EnterWidgetEvent();
  FreeNodeTree(&root);
  // The handler that freed it may still read its own item (the sanitizer would see a read
  // of freed memory otherwise).
  EXPECT_EQ(item->itemClass, ItemClass::FrontEnd);
  ReleaseDeferred();  // nothing while the handler runs
  EXPECT_EQ(item->itemClass, ItemClass::FrontEnd);
  LeaveWidgetEvent();
  ReleaseDeferred();
}

// A dialog holds the page it shows again when its loop ends; a handler in the loop may free
// that page. Only holds on the freed tree's nodes are cleared, and a released hold is forgotten.
TEST_F(PageNodeTest, FreeingATreeClearsTheHoldsOnItsNodesOnly) {
  const PAGE_TABLE_ROW rows[] = {
      {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, 1, kRootId},
      {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, 1, 2, kButtonId},
  };
  PAGE_NODE* freed = BuildNodeTree(rows, 2, nullptr, nullptr);
  PAGE_NODE* kept = BuildNodeTree(rows, 2, nullptr, nullptr);
  ASSERT_NE(freed, nullptr);
  ASSERT_NE(kept, nullptr);
  PAGE_HOLD global;
  HoldPage(&global, freed->firstChild);
  {
    const CPageHold outer(freed);
    const CPageHold other(kept);
    const CPageHold inner(freed);
    FreeNodeTree(&freed);
    EXPECT_EQ(outer.Page(), nullptr);
    EXPECT_EQ(inner.Page(), nullptr);
    EXPECT_EQ(global.page, nullptr);
    EXPECT_EQ(other.Page(), kept);
  }
  // The scoped holds are gone from the list: freeing the other tree touches none of them
  // (the sanitizer would see it), and a global hold can be taken again.
  HoldPage(&global, kept);
  ReleasePageHold(&global);
  HoldPage(&global, kept);
  FreeNodeTree(&kept);
  EXPECT_EQ(global.page, nullptr);
  ReleasePageHold(&global);
  ReleaseDeferred();
}

TEST_F(PageNodeTest, LevelsWithoutAMeaningAreClearedWithoutWork) {
  SmallTree tree;
  const UINT8 levels[] = {3, 5, 6, 7, 9};
  PAGE_NODE* nodes[] = {&tree.root, &tree.a, &tree.b, &tree.c, &tree.d};
  for (int i = 0; i < 5; ++i) nodes[i]->pendingLevel = levels[i];
  ApplyNodeUpdates(&tree.root);
  for (PAGE_NODE* node : nodes) EXPECT_EQ(node->pendingLevel, 0);
}

}  // namespace
