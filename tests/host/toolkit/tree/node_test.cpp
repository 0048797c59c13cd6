#include "toolkit/tree/render_node.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/host/toolkit/toolkit_test.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/focus.h"
#include "toolkit/tree/layout_manager.h"

namespace {

class NodeTest : public ToolkitTest {};

class CountingListener : public CNodeListener {
 public:
  void AddRef() override { ++references; }
  void Release() override { --references; }
  void OnNodeEvent() override { ++events; }
  int references = 0;
  int events = 0;
};

CRenderNode* Box(CRenderNode* parent, int x, int y, int w, int h) {
  auto* node = new CRenderNode(parent);
  node->SetX(x);
  node->SetY(y);
  node->SetWidth(w);
  node->SetHeight(h);
  return node;
}

TEST_F(NodeTest, ParentsOwnTheirChildrenAndOrderThem) {
  CRenderNode* a = Box(root_, 0, 0, 10, 10);
  CRenderNode* b = Box(root_, 0, 0, 10, 10);
  CRenderNode* c = Box(root_, 0, 0, 10, 10);
  EXPECT_EQ(a->ReferenceCount(), 1);
  root_->MoveChildToTop(c);  // already last: nothing
  EXPECT_EQ(root_->GetLastChild(), c);
  root_->MoveChildToTop(a);
  EXPECT_EQ(root_->GetFirstChild(), b);
  EXPECT_EQ(b->GetNextSibling(), c);
  EXPECT_EQ(c->GetNextSibling(), a);
  NodeRef watch(b);
  root_->RemoveChild(b);  // its count falls to 0: gone at once
  EXPECT_FALSE(watch);
  EXPECT_EQ(root_->GetFirstChild(), c);
}

TEST_F(NodeTest, ListenersHearTheEventsOfTheirMask) {
  CRenderNode* node = Box(root_, 0, 0, 10, 10);
  CountingListener xOnly;
  node->AddListener(&xOnly, node_event::kXChanged);
  node->SetX(5);
  node->BringToFront();  // 0x11 shares bit 0x01
  node->SetY(5);
  EXPECT_EQ(xOnly.events, 2);
  // Past a hundred listeners the table grows, and every one still hears.
  CountingListener many[101];
  for (auto& listener : many) node->AddListener(&listener, node_event::kWidthChanged);
  node->SetWidth(20);
  for (const auto& listener : many) EXPECT_EQ(listener.events, 1);
  node->RemoveListener(&many[0]);
  node->SetWidth(30);
  EXPECT_EQ(many[0].events, 1);
  EXPECT_EQ(many[0].references, 0);
  EXPECT_EQ(many[100].events, 2);
  for (int i = 1; i < 101; ++i) node->RemoveListener(&many[i]);
  node->RemoveListener(&xOnly);
}

TEST_F(NodeTest, PlacementAlignmentAndFitting) {
  CRenderNode* parent = Box(root_, 10, 20, 200, 100);
  CRenderNode* child = Box(parent, 0, 0, 101, 10);
  child->SetHorizontalAlign(1);
  EXPECT_EQ(child->GetX(), 49);
  EXPECT_EQ(child->GetAbsX(), 59);
  // A child position base is taken unless the child keeps its own.
  CRenderNode* base = Box(root_, 300, 300, 1, 1);
  parent->SetChildPositionBase(base);
  CRenderNode* based = Box(parent, 5, 5, 1, 1);
  EXPECT_EQ(based->GetAbsX(), 305);
  auto* detached = new CRenderNode(nullptr);
  detached->SetDetachedPosition(true);
  parent->AppendChild(detached);
  detached->Release();
  detached->SetX(5);
  EXPECT_EQ(detached->GetAbsX(), 15);

  CRenderNode* fit = Box(root_, 0, 0, 0, 0);
  Box(fit, 60, 0, 40, 10);
  fit->SetAutoWidth(true);
  fit->SetFitPadding(5);
  fit->SetFitPadding2(5);
  fit->SizeToChildren();
  EXPECT_EQ(fit->GetWidth(), 110);
}

TEST_F(NodeTest, OffScreenNodesLoseTheirSurfaces) {
  CRenderNode* node = Box(root_, -10, 0, 10, 10);
  node->SetBackgroundColor(0xFFFFFFFF);
  RunPhases();
  EXPECT_FALSE(node->IsOffScreen());
  EXPECT_NE(node->GetSurface(), nullptr);
  node->SetX(-11);
  EXPECT_TRUE(node->IsOffScreen());
  EXPECT_EQ(node->GetSurface(), nullptr);
  // A turned node whose own box is off the screen may still reach onto it.
  node->SetPivotX(10);
  node->SetPivotY(0);
  node->SetRotation(-45);
  EXPECT_FALSE(node->IsOffScreen());
}

// A hidden page is emptied once and then skipped; whatever gets a surface under it again, shown
// or newly added, is emptied again when it is hidden.
TEST_F(NodeTest, HidingAPageAgainDropsWhatItGainedSinceItWasEmptied) {
  CRenderNode* page = Box(root_, 0, 0, 100, 80);
  CRenderNode* row = Box(page, 0, 0, 50, 20);
  row->SetBackgroundColor(0xFF1B2127);
  RunPhases();
  const UINT64 shown = SurfaceByteTotal();
  page->SetVisible(false);
  RunPhases();
  EXPECT_EQ(row->GetSurface(), nullptr);
  const UINT64 hidden = SurfaceByteTotal();
  EXPECT_LT(hidden, shown);

  page->SetVisible(true);
  RunPhases();
  ASSERT_NE(row->GetSurface(), nullptr);
  page->SetVisible(false);
  RunPhases();
  EXPECT_EQ(row->GetSurface(), nullptr);

  // A row added while the page is hidden, given a surface by hand.
  CRenderNode* added = Box(page, 0, 20, 50, 20);
  ASSERT_NE(added->GetSurfacePixels(), nullptr);
  RunPhases();
  EXPECT_EQ(added->GetSurface(), nullptr);
  EXPECT_EQ(SurfaceByteTotal(), hidden);
}

TEST_F(NodeTest, DrawingFlagsOnlyEverSetContent) {
  CRenderNode* node = Box(root_, 0, 0, 10, 10);
  node->SetContentDirty(true);
  node->SetDrawFill(false);
  EXPECT_TRUE(node->IsContentDirty());
  node->SetContentDirty(false);
  node->SetDrawShadow(true);
  EXPECT_TRUE(node->IsContentDirty());
}

TEST_F(NodeTest, HitTestsAndFocusSearches) {
  CRenderNode* under = Box(root_, 0, 0, 50, 50);
  under->SetHitTestable(true);
  CRenderNode* over = Box(root_, 0, 0, 50, 50);  // later sibling, not hit-testable
  EXPECT_EQ(root_->HitTest(10, 10, 1), under);
  EXPECT_EQ(root_->HitTest(10, 10, 0), over);
  over->SetVisible(false);
  EXPECT_EQ(root_->HitTest(10, 10, 0), under);

  // Hidden subtrees are skipped whole; a visible, unselectable node is searched inside.
  auto* owner = new CComponent(root_);
  CRenderNode* hidden = owner->GetNode();
  hidden->SetSelectable(true);
  hidden->SetEnabled(true);
  hidden->SetVisible(false);
  CRenderNode* holder = Box(root_, 0, 0, 10, 10);
  auto* inner = new CComponent(holder);
  inner->GetNode()->SetSelectable(true);
  inner->GetNode()->SetEnabled(true);
  EXPECT_EQ(root_->FindNextFocusable(hidden), inner->GetNode());
  EXPECT_EQ(root_->FindPrevFocusable(holder), inner->GetNode());
  owner->Release();
  inner->Release();
}

// Moves every child once per pass, which re-enters the arrangement through SetY.
class StackLayout : public CLayoutManager {
 public:
  void Arrange(CRenderNode* node) override {
    ++passes;
    int y = 0;
    for (CRenderNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      child->SetY(y);
      y += child->GetHeight();
    }
  }
  int passes = 0;
};

TEST_F(NodeTest, ReenteredArrangementRunsAgainInsteadOfRecursing) {
  CRenderNode* list = Box(root_, 0, 0, 100, 100);
  for (int i = 0; i < 300; ++i) Box(list, 0, 0, 100, 2);
  auto* layout = new StackLayout;
  list->SetLayoutManager(layout);
  layout->passes = 0;
  list->ArrangeChildren();
  EXPECT_LE(layout->passes, 4);
  EXPECT_EQ(list->GetLastChild()->GetY(), 598);
  layout->Release();
  // Held by the node alone, the manager survives being set again and arranges once more.
  layout->passes = 0;
  EXPECT_EQ(list->SetLayoutManager(layout), layout);
  EXPECT_EQ(layout->passes, 1);
}

// A list that sizes itself to its rows; each row sizes itself to its one inner box.
struct RowList {
  CRenderNode* list = nullptr;
  StackLayout* layout = new StackLayout;
  std::vector<CRenderNode*> inner;

  RowList(CRenderNode* parent, int rows) {
    list = Box(parent, 0, 0, 100, 0);
    list->SetAutoHeight(true);
    list->SetLayoutManager(layout);
    for (int i = 0; i < rows; ++i) {
      CRenderNode* row = Box(list, 0, 0, 100, 4);
      row->SetAutoHeight(true);
      inner.push_back(Box(row, 0, 0, 100, 4));
    }
  }
  ~RowList() { layout->Release(); }
  RowList(const RowList&) = delete;
  RowList& operator=(const RowList&) = delete;

  // Binding: each row grows, as a row does when its text arrives.
  void Grow() {
    for (size_t i = 0; i < inner.size(); ++i) inner[i]->SetHeight(static_cast<INT32>(5 + i % 3));
  }
  std::vector<INT32> Tops() const {
    std::vector<INT32> tops;
    for (CRenderNode* row = list->GetFirstChild(); row != nullptr; row = row->GetNextSibling()) {
      tops.push_back(row->GetY());
    }
    return tops;
  }
};

TEST_F(NodeTest, HeldArrangementSettlesOnceWhereUnheldOneSettles) {
  RowList plain(root_, 200);
  plain.layout->passes = 0;
  plain.Grow();
  const int plainPasses = plain.layout->passes;

  RowList held(root_, 200);
  held.layout->passes = 0;
  {
    const ArrangeHold hold;
    held.Grow();
    {
      const ArrangeHold inner;  // an inner hold ends without running anything
      held.Grow();
    }
    EXPECT_EQ(held.layout->passes, 0);
    EXPECT_EQ(held.list->GetLastChild()->GetHeight(), 4);  // sizes too wait for the hold's end
  }
  EXPECT_GT(plainPasses, 200);  // without a hold each row's growth arranges the list again
  EXPECT_LE(held.layout->passes, 3);
  EXPECT_EQ(held.Tops(), plain.Tops());
  EXPECT_EQ(held.list->GetHeight(), plain.list->GetHeight());
  EXPECT_EQ(held.list->GetLastChild()->GetAbsY(), plain.list->GetLastChild()->GetAbsY());

  // Once the hold is over, arrangement runs at once again.
  held.inner[0]->SetHeight(40);
  EXPECT_EQ(held.list->GetFirstChild()->GetNextSibling()->GetY(), 40);
}

TEST_F(NodeTest, NodeRemovedUnderAHoldLivesUntilItsArrangementRan) {
  RowList rows(root_, 3);
  NodeRef first(rows.list->GetFirstChild());
  {
    const ArrangeHold hold;
    rows.Grow();
    rows.list->RemoveChild(first.Get());
    EXPECT_TRUE(first);  // its growth queued it, and the queue keeps it
  }
  EXPECT_FALSE(first);  // let go once its arrangement ran
  EXPECT_EQ(rows.list->GetFirstChild()->GetY(), 0);
  EXPECT_EQ(rows.list->GetHeight(), 6 + 7);
}

TEST_F(NodeTest, ComponentsLiveAsLongAsTheirNodes) {
  auto* component = new CComponent(root_);
  NodeRef node(component->GetNode());
  EXPECT_EQ(component->ReferenceCount(), 2);
  component->Release();
  EXPECT_EQ(component->ReferenceCount(), 1);
  EXPECT_FALSE(component->IsTag(nullptr));
  static const char kTag[] = "CTest";
  component->SetTag(kTag);
  EXPECT_TRUE(component->IsTag(kTag));
  root_->RemoveChild(node.Get());
  EXPECT_FALSE(node);  // and the component went with it (ASan would tell otherwise)
}

TEST_F(NodeTest, BuildingTheScreenReplacesTheRootsNodeAndTeardownKeepsTheRoot) {
  CRootComponent* root = CRootComponent::Instance();
  root->Teardown();
  const INT32 references = root->ReferenceCount();
  // The first round replaces the node the root was made with; the second, the last content node.
  for (int round = 0; round < 2; ++round) {
    NodeRef before(root->GetNode());
    root->Build(64, 48);
    EXPECT_FALSE(before) << "round " << round;
    ASSERT_NE(root->ContentNode(), nullptr);
    EXPECT_EQ(root->ContentNode()->GetParent(), root->ScreenNode());
    NodeRef content(root->ContentNode());
    root->Teardown();
    CPointerRouter::Instance()->PopRoot();
    EXPECT_FALSE(content);
    EXPECT_EQ(root->GetNode(), nullptr);
    EXPECT_EQ(root->ReferenceCount(), references);
  }
  ASSERT_TRUE(compositor_->SetScreen(root_, kWidth, kHeight));
}

}  // namespace

namespace {

TEST_F(NodeTest, ScrollingIntoViewAndHighlightingTheLinkedChain) {
  CRenderNode* container = Box(root_, 50, 50, 100, 100);
  container->SetClipChildren(true);
  CRenderNode* wide = Box(container, -30, 150, 300, 20);  // wider than the container, left of and below it
  wide->ScrollIntoView();
  EXPECT_EQ(wide->GetAbsX(), 50);  // its left edge meets the container's
  EXPECT_EQ(wide->GetAbsY() + wide->GetHeight(), 150);

  class Lit : public CComponent {
   public:
    using CComponent::CComponent;
    void UpdateHighlight() override { lit = GetNode()->IsHighlighted(); }
    bool lit = false;
  };
  CRenderNode* list = Box(root_, 0, 0, 10, 10);
  auto* first = new Lit(list);
  auto* second = new Lit(list);
  list->SetHighlightEnabled(true);
  list->SetLinkedNode(first->GetNode());
  first->GetNode()->SetLinkedNode(second->GetNode());
  list->HighlightFirstLinked();
  EXPECT_TRUE(second->lit);
  EXPECT_FALSE(first->lit);
  list->SetLinkedNode(first->GetNode());
  first->GetNode()->SetLinkedNode(nullptr);
  list->HighlightFirstLinked();
  EXPECT_FALSE(second->lit);
  EXPECT_TRUE(first->lit);
  // A linked node that dies is forgotten by whoever linked it.
  list->RemoveChild(first->GetNode());
  EXPECT_EQ(list->GetLinkedNode(), nullptr);
  EXPECT_EQ(list->GetHighlightedNode(), nullptr);
  first->Release();
  second->Release();
}

TEST_F(NodeTest, PicturesFromMemoryTakeTheNodesSize) {
  CRenderNode* node = Box(root_, 0, 0, 2, 2);
  const UINT32 pixels[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
  const EFI_GUID key = {7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}};
  node->SetImageFromMemory(pixels, sizeof(pixels), key);
  node->SetShowImage(true);
  RunPhases();
  EXPECT_EQ(node->GetImageWidth(), 2);
  EXPECT_EQ(compositor_->ScreenBitmap()->Row(1)[1], 0xFF00FF00u);
}

}  // namespace
