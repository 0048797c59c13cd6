#include "toolkit/tree/focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/keys/key_records.h"
#include "tests/host/toolkit/toolkit_test.h"
#include "toolkit/tree/component.h"

namespace {

std::vector<std::string> gCalls;

// Records what reaches it; optionally removes its own node from the tree in a handler.
class Probe : public CComponent {
 public:
  Probe(CRenderNode* parent, const char* name, int x, int y, int w, int h) : CComponent(parent), name_(name) {
    GetNode()->SetX(x);
    GetNode()->SetY(y);
    GetNode()->SetWidth(w);
    GetNode()->SetHeight(h);
    GetNode()->SetHitTestable(true);
  }
  void OnPointerDown(INT32, INT32, UINT32, CRenderNode*) override { Record("down"); }
  void OnPointerUp(INT32, INT32, UINT32, CRenderNode*) override { Record("up"); }
  void OnClick(INT32, INT32, UINT32, CRenderNode*) override { Record("click"); }
  void OnClickOutside(INT32, INT32, UINT32, CRenderNode*) override { Record("outside"); }
  void OnPointerOver(INT32, INT32, UINT32, CRenderNode*) override { Record("over"); }
  void OnPointerLeave(INT32, INT32, UINT32, CRenderNode*) override { Record("leave"); }
  void OnFocus() override { Record("focus"); }
  void OnBlur() override { Record("blur"); }
  bool OnKey(UINT32 action) override {
    Record("key");
    return action == handles;
  }

  UINT32 handles = 0;
  const char* destroyOn = nullptr;

 private:
  void Record(const char* what) {
    gCalls.push_back(std::string(name_) + " " + what);
    if (destroyOn != nullptr && std::string(what) == destroyOn && GetNode()->GetParent() != nullptr) {
      GetNode()->GetParent()->RemoveChild(GetNode());
    }
  }
  const char* name_;
};

class FocusTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    gCalls.clear();
    router_ = CPointerRouter::Instance();
    router_->PushRoot(root_);
    focus_ = router_->Focus();
    focus_->ClearFocusables();
    gCalls.clear();
  }
  void TearDown() override {
    focus_->ClearFocusables();
    router_->PopRoot();
    ToolkitTest::TearDown();
  }
  Probe* Make(const char* name, int x, int y = 0, int w = 40, int h = 40) {
    auto* probe = new Probe(root_, name, x, y, w, h);
    probe->Release();
    return probe;
  }
  CPointerRouter* router_ = nullptr;
  CFocusManager* focus_ = nullptr;
};

TEST_F(FocusTest, ClicksNeedPressAndReleaseCloseTogetherWithNoMoveBetween) {
  Make("a", 0);
  struct Case {
    int releaseDx;
    bool moveBetween;
    bool click;
  } cases[] = {{0, false, true}, {20, false, true}, {21, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    gCalls.clear();
    router_->OnLeftDown(10, 10, 0);
    if (c.moveBetween) router_->OnMove(12, 10, 0);
    router_->OnLeftUp(10 + c.releaseDx, 10, 0);
    const bool clicked = !gCalls.empty() && gCalls.back() == "a click";
    EXPECT_EQ(clicked, c.click) << "release " << c.releaseDx << " move " << c.moveBetween;
  }
}

TEST_F(FocusTest, ClickingAnotherNodeTellsTheFocusedOneFirstAndMovesTheFocus) {
  Probe* a = Make("a", 0);
  Probe* b = Make("b", 100);
  focus_->AddFocusable(a->GetNode(), 1);
  focus_->AddFocusable(b->GetNode(), 1);
  focus_->SetFocus(a->GetNode());
  gCalls.clear();
  router_->OnLeftDown(110, 10, 0);
  router_->OnLeftUp(110, 10, 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"b down", "a outside", "b up", "a blur", "b focus", "b click"}));
}

TEST_F(FocusTest, HoverIsToldOnEveryMoveAndLeftOnce) {
  Make("a", 0);
  router_->OnMove(5, 5, 0);
  router_->OnMove(6, 6, 0);
  router_->OnMove(200, 100, 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a over", "a over", "a leave"}));
}

TEST_F(FocusTest, HandlersThatDestroyTheirOwnNodeLeaveNothingBehind) {
  for (const char* when : {"down", "up", "click", "over", "focus", "key"}) {
    SCOPED_TRACE(when);
    Probe* a = Make("a", 0);
    a->destroyOn = when;
    NodeRef node(a->GetNode());
    focus_->AddFocusable(a->GetNode(), 1);
    gFocusedWidgetNode = a->GetNode();
    router_->OnMove(5, 5, 0);
    router_->OnLeftDown(5, 5, 0);
    router_->OnLeftUp(5, 5, 0);
    if (node) focus_->SetFocus(node.Get());
    if (node) focus_->OnKey(ActionSelect);
    if (node) root_->RemoveChild(node.Get());
    EXPECT_FALSE(node);
    // Every remembered reference went with the node.
    EXPECT_EQ(router_->CaptureNode(), nullptr);
    EXPECT_EQ(router_->HoverNode(), nullptr);
    EXPECT_EQ(focus_->FocusedNode(), nullptr);
    EXPECT_EQ(focus_->Count(), 0);
    EXPECT_FALSE(gFocusedWidgetNode);
    // And later input finds nothing stale.
    router_->OnMove(5, 5, 0);
    router_->OnLeftUp(5, 5, 0);
    focus_->OnKey(ActionDown);
  }
}

TEST_F(FocusTest, FocusOrderAndTheKindsOfFocusNode) {
  Probe* a = Make("a", 0);
  Probe* b = Make("b", 50);
  Probe* c = Make("c", 100);
  focus_->AddFocusable(a->GetNode(), 0);
  focus_->AddFocusable(b->GetNode(), 1);
  focus_->AddFocusable(c->GetNode(), 1);
  CRenderNode* out = nullptr;
  focus_->GetFocusNode(focus_kind::kFocused, &out);
  EXPECT_EQ(out, nullptr);  // no focus: left unchanged
  focus_->FocusFirst();
  EXPECT_EQ(focus_->FocusedNode(), b->GetNode());
  struct Case {
    UINT32 kind;
    CRenderNode* answer;
  } cases[] = {{focus_kind::kPrevious, nullptr},           {focus_kind::kNext, c->GetNode()},
               {focus_kind::kFirst, a->GetNode()},         {focus_kind::kLast, c->GetNode()},
               {focus_kind::kLastFocusable, c->GetNode()}, {focus_kind::kFirstFocusable, b->GetNode()},
               {focus_kind::kFocused, b->GetNode()}};
  for (const Case& k : cases) {
    CRenderNode* found = nullptr;
    focus_->GetFocusNode(k.kind, &found);
    EXPECT_EQ(found, k.answer) << "kind " << k.kind;
  }
  // Reorder the run [b, c] to [c, b]; insert two after a; remove them again.
  CRenderNode* order[] = {c->GetNode(), b->GetNode()};
  focus_->ReorderFocusables(order, 2);
  focus_->GetFocusNode(focus_kind::kLast, &out);
  EXPECT_EQ(out, b->GetNode());
  Probe* d = Make("d", 150);
  Probe* e = Make("e", 200);
  CRenderNode* inserted[] = {d->GetNode(), e->GetNode()};
  focus_->InsertFocusablesAfter(a->GetNode(), inserted, 2);
  EXPECT_EQ(focus_->Count(), 5);
  focus_->SetFocus(a->GetNode());  // value 0: refused
  EXPECT_EQ(focus_->FocusedNode(), b->GetNode());
  focus_->SetFocus(d->GetNode());
  focus_->GetFocusNode(focus_kind::kNext, &out);
  EXPECT_EQ(out, e->GetNode());
  // A run that would end at a node older than the anchor is no run: nothing goes.
  CRenderNode* wrongSide[] = {a->GetNode()};
  focus_->RemoveFocusables(d->GetNode(), wrongSide, 1);
  EXPECT_EQ(focus_->Count(), 5);
  focus_->RemoveFocusables(a->GetNode(), inserted, 2);
  EXPECT_EQ(focus_->Count(), 3);
  EXPECT_EQ(focus_->FocusedNode(), nullptr);
}

TEST_F(FocusTest, KeysGoToTheFocusedNodeThenUpItsAncestors) {
  auto* outer = new Probe(root_, "outer", 0, 0, 100, 100);
  outer->Release();
  auto* inner = new Probe(outer->GetNode(), "inner", 0, 0, 10, 10);
  inner->Release();
  focus_->AddFocusable(inner->GetNode(), 1);
  focus_->SetFocus(inner->GetNode());
  outer->handles = ActionDown;
  gCalls.clear();
  EXPECT_TRUE(focus_->OnKey(ActionDown));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"inner key", "outer key"}));
  gCalls.clear();
  EXPECT_FALSE(focus_->OnKey(ActionUp));  // refused by all: dropped
  // Without a focus the default key target has it.
  focus_->KillFocus(inner->GetNode());
  compositor_->SetDefaultKeyTarget(outer->GetNode());
  gCalls.clear();
  EXPECT_TRUE(focus_->OnKey(ActionDown));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"outer key"}));
}

}  // namespace

namespace {

TEST_F(FocusTest, CancellingThePointerCaptureEndsAPressWithoutAClick) {
  Make("a", 0);
  router_->OnLeftDown(10, 10, 0);
  CUISystem::Instance()->CancelPointerCapture();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a down", "a up"}));
  EXPECT_EQ(router_->CaptureNode(), nullptr);
  router_->OnLeftUp(10, 10, 0);  // the real release later: nothing more
  EXPECT_EQ(gCalls.size(), 2u);
}

}  // namespace
