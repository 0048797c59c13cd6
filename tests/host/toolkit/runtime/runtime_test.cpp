/*
 * Drives the UI system's loop, its timers, animations, deferred updates and the kinetic scroller
 * on a fake firmware clock that a test moves by hand. Input is scripted: key records and pointer
 * reports wait in queues, RunOnce makes one pass over them, and recording listeners keep what the
 * pass hands on for the test to compare. The UI system, timer service, animation manager and
 * deferred list are reached through Instance() and outlive a single test. The fixture therefore
 * empties its recorders and detaches its pointer device, and a test gives back what it lent from
 * its own stack.
 */
#include "toolkit/runtime/ui_system.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/keys/key_records.h"
#include "platform/runtime/services.h"
#include "tests/host/toolkit/toolkit_test.h"
#include "toolkit/runtime/animation.h"
#include "toolkit/runtime/deferred_update.h"
#include "toolkit/runtime/kinetic.h"
#include "toolkit/runtime/timer_service.h"
#include "toolkit/tree/component.h"

namespace {

// The board's key-code keyboard: records queued by the test, one a read.
struct TestKeyboard {
  // SetUp installs this member on the console handle; the keys beside it are reached through
  // gKeyboard, not through the protocol pointer.
  KEY_CODE_PROTOCOL protocol;
  std::deque<KEY_CODE_DATA> keys;
};
// ReadKeyCode is a plain function and ignores its protocol argument, so this pointer is its only
// way to the queue. SetUp sets it before the protocol is installed.
TestKeyboard* gKeyboard = nullptr;

EFI_STATUS EFIAPI ReadKeyCode(KEY_CODE_PROTOCOL*, KEY_CODE_DATA* key) {
  // An empty queue answers EFI_NOT_READY and leaves *key untouched; that is how a reader learns
  // that it has drained the keyboard.
  if (gKeyboard->keys.empty()) return EFI_NOT_READY;
  *key = gKeyboard->keys.front();
  gKeyboard->keys.pop_front();
  return EFI_SUCCESS;
}

// A special key has a scan code and no character, Tab and the like a character and scan code 0.
// With shift left at 0 the kValid bit is clear, so the record claims nothing about modifiers.
KEY_CODE_DATA Key(UINT16 scan, CHAR16 character = 0, UINT32 shift = 0, UINT8 toggle = 0) {
  KEY_CODE_DATA key = {};
  key.ScanCode = scan;
  key.UnicodeChar = character;
  key.ShiftState = shift;
  key.ToggleState = toggle;
  return key;
}

// Keeps each action in order of arrival and answers true for it. The focus methods are there only
// because the interface asks for them, so no test here can see a focus change.
class RecordingKeys : public CKeyListener {
 public:
  bool OnKey(UINT32 action) override {
    actions.push_back(action);
    return true;
  }
  void AddFocusable(CRenderNode*, UINT8) override {}
  void FocusFirst() override {}
  void ReorderFocusables(CRenderNode* const*, UINT32) override {}
  void InsertFocusablesAfter(CRenderNode*, CRenderNode* const*, UINT32) override {}
  void RemoveFocusables(CRenderNode*, CRenderNode* const*, UINT32) override {}
  void ClearFocusables() override {}
  void EnsureFocus() override {}
  void SetFocus(CRenderNode*) override {}
  void KillFocus(CRenderNode*) override {}
  void GetFocusNode(UINT32, CRenderNode**) override {}
  std::vector<UINT32> actions;
};

// Records the kind and order of calls and drops their coordinates; a test that cares about
// position asks the UI system for its cursor.
class RecordingPointer : public CPointerListener {
 public:
  void OnMove(INT32, INT32, UINT32) override { calls.push_back("move"); }
  void OnLeftDown(INT32, INT32, UINT32) override { calls.push_back("left down"); }
  void OnLeftUp(INT32, INT32, UINT32) override { calls.push_back("left up"); }
  void OnRightDown(INT32, INT32, UINT32) override { calls.push_back("right down"); }
  void OnRightUp(INT32, INT32, UINT32) override { calls.push_back("right up"); }
  std::vector<std::string> calls;
};

RecordingKeys gKeys;
RecordingPointer gPointer;

// Hands out one report a read, so a test that queues five reports needs five passes to see them
// all.
class ScriptedPointer : public CPointerDevice {
 public:
  EFI_STATUS ReadPointerState(POINTER_STATE* state) override {
    if (reports.empty()) return EFI_NOT_READY;
    *state = reports.front();
    reports.pop_front();
    return EFI_SUCCESS;
  }
  std::deque<POINTER_STATE> reports;
};

class RuntimeTest : public ToolkitTest {
 protected:
  // The base SetUp has already called OpenKeyboard, but before this keyboard was on the console
  // handle. Hence the second call here, which has to come after the protocol is installed.
  void SetUp() override {
    ToolkitTest::SetUp();
    keyboard_.protocol.ReadKeyCode = ReadKeyCode;
    gKeyboard = &keyboard_;
    // InstallProtocolInterface takes the address of a handle and adds to the handle it finds
    // there. The local copy keeps the field of the system table itself out of the call.
    EFI_HANDLE console = gST->ConsoleInHandle;
    ASSERT_FALSE(EFI_ERROR(
        gBS->InstallProtocolInterface(&console, &KEY_CODE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &keyboard_.protocol)));
    ui_ = CUISystem::Instance();
    ui_->OpenKeyboard();
    // The UI system lives as long as the program, so its listeners do too; each test starts
    // them empty.
    static const int keySlot = ui_->AddKeyListener(&gKeys);
    // keySlot is a static local, so its initializer registers gKeys in the first test only and
    // later tests check the same slot again. The pointer listener below is different: it is added
    // in each SetUp and removed in each TearDown.
    ASSERT_GE(keySlot, 0);
    gKeys.actions.clear();
    gPointer.calls.clear();
    pointerSlot_ = ui_->AddPointerListener(&gPointer);
    ui_->SetPointerDevice(&device_);
  }
  // device_ is a member and dies with the fixture while the UI system lives on, so it must be
  // detached here. The screen goes last, in the base TearDown.
  void TearDown() override {
    ui_->SetPointerDevice(nullptr);
    ui_->RemovePointerListener(pointerSlot_);
    ToolkitTest::TearDown();
  }
  RecordingKeys& Keys() { return gKeys; }
  // A report with no button down and no wheel step; tests set single fields on the result.
  POINTER_STATE At(UINT32 x, UINT32 y) { return {x, y, 0, 0, 0, 0, 0}; }

  RecordingPointer& Pointer() { return gPointer; }

  TestKeyboard keyboard_ = {};
  CUISystem* ui_ = nullptr;
  ScriptedPointer device_;
  int pointerSlot_ = -1;
};

TEST_F(RuntimeTest, OnePollDeliversOneKeyAndBareShiftsDeliverNone) {
  keyboard_.keys = {Key(scan_code::kDown), Key(scan_code::kDown), Key(scan_code::kDown)};
  // One pass reads all three records but hands on a single action, so repeats that pile up in the
  // queue count as one step.
  ui_->RunOnce(false);
  EXPECT_EQ(Keys().actions, (std::vector<UINT32>{ActionDown}));
  EXPECT_TRUE(keyboard_.keys.empty());
  // Scan code and character are both 0 and only the left Shift is set, which is a modifier on its
  // own. The count staying at 1 shows that it was read without reaching the listener.
  keyboard_.keys = {Key(0, 0, shift_state::kValid | shift_state::kLeftShift, toggle_state::kKeyStateExposed)};
  ui_->RunOnce(false);
  EXPECT_EQ(Keys().actions.size(), 1u);
  // A bare modifier ends what one poll drops: the key behind it comes with the next poll.
  keyboard_.keys = {Key(scan_code::kDown), Key(scan_code::kDown),
                    Key(0, 0, shift_state::kValid | shift_state::kLeftShift, toggle_state::kKeyStateExposed),
                    Key(scan_code::kUp)};
  // The first pass reads both Downs, stops at the bare Shift and delivers one ActionDown; the
  // second finds Up. The recorder was not cleared, so the expected list still starts with the
  // ActionDown from the top of the test.
  ui_->RunOnce(false);
  ui_->RunOnce(false);
  EXPECT_EQ(Keys().actions, (std::vector<UINT32>{ActionDown, ActionDown, ActionUp}));
}

TEST_F(RuntimeTest, TheWheelIsAnArrowKeyWithoutTheLastKeysModifiers) {
  // Shift+Tab is "previous field"; a wheel step after it must still be a plain Up.
  keyboard_.keys = {Key(0, u'\t', shift_state::kValid | shift_state::kLeftShift)};
  ui_->RunOnce(false);
  POINTER_STATE wheel = At(5, 5);
  wheel.WheelUp = 1;
  device_.reports = {wheel};
  ui_->RunOnce(false);
  // Two passes give two actions: Tab with Shift is ActionPreviousField, and the wheel step is
  // ActionUp although no key record without Shift came between them.
  EXPECT_EQ(Keys().actions, (std::vector<UINT32>{ActionPreviousField, ActionUp}));
  EXPECT_TRUE(Pointer().calls.empty());  // and nothing moved
}

TEST_F(RuntimeTest, ButtonReportsBecomeListenerCallsInOrder) {
  POINTER_STATE left = At(10, 10);
  left.LeftPressed = 1;
  POINTER_STATE leftMoved = At(20, 10);
  leftMoved.LeftPressed = 1;
  POINTER_STATE right = At(20, 10);
  right.RightPressed = 1;
  device_.reports = {left, leftMoved, At(20, 10), left, right};
  // Five reports make seven calls. A changed x with the button still held is a move alone. The
  // fourth report both moves and presses, and the move comes first. In the fifth the buttons swap,
  // and the press of the right one is told before the release of the left; the list holds no move
  // for it, though the cursor ends at its x of 20.
  for (int i = 0; i < 5; ++i) ui_->RunOnce(false);
  EXPECT_EQ(Pointer().calls,
            (std::vector<std::string>{"left down", "move", "left up", "move", "left down", "right down", "left up"}));
  EXPECT_EQ(ui_->CursorX(), 20);
}

// Fits both kinds of timer: the UI system calls Tick, the timer service calls OnTimerTick, and
// both add to the same count.
class Ticker : public CPeriodicTimer, public CTimerCallback {
 public:
  void Tick() override { ++ticks; }
  void OnTimerTick() override { ++ticks; }
  int ticks = 0;
};

TEST_F(RuntimeTest, PeriodicTimersCatchUpOnTheirGrid) {
  // Periodic timers are never removed: the object lives as long as the program.
  static Ticker ticker;
  // The period is in milliseconds, while Advance takes microseconds.
  ASSERT_GE(ui_->AddPeriodicTimer(&ticker, 100), 0);
  firmware_.Advance(350'000);
  ui_->RunOnce(false);
  // 350 ms hold the ends of three periods, at 100, 200 and 300, and a single pass delivers all
  // three ticks.
  EXPECT_EQ(ticker.ticks, 3);
  firmware_.Advance(60'000);  // 410 ms: the fourth period ended at 400
  ui_->RunOnce(false);
  // The next tick is due at 400, not 100 ms after the late pass at 350. Counted from that pass it
  // would be due at 450, and the count would still be 3 here.
  EXPECT_EQ(ticker.ticks, 4);
}

TEST_F(RuntimeTest, TheIdleLoopWaitsInsteadOfSpinning) {
  // The fake clock moves only when someone waits: a loop that spun would never reach the
  // timer that ends it.
  static class Quitter : public CPeriodicTimer {
   public:
    // Setting quit is what lets Run return.
    void Tick() override { CUISystem::Instance()->quit = true; }
  } quitter;
  ASSERT_GE(ui_->AddPeriodicTimer(&quitter, 1000), 0);
  // The clock's starting value is not assumed to be 0, so the test compares a difference: one
  // period of 1000 ms is 1'000'000 microseconds.
  const UINT64 before = firmware_.Clock().Microseconds();
  ui_->Run();
  EXPECT_GE(firmware_.Clock().Microseconds() - before, 1'000'000u);
}

class ModalClient : public CUISystemClient {
 public:
  bool ModalDone() override { return done; }
  bool done = false;
};

// The flag is already set when RunModal starts, yet the queued key is delivered: the pass comes
// first and the flag is looked at after it. A check before the pass would leave the key unread.
TEST_F(RuntimeTest, AModalPassWithTheDoneFlagRunsOnce) {
  ModalClient client;
  client.done = true;
  ui_->SetClient(&client);
  keyboard_.keys = {Key(scan_code::kUp)};
  ui_->RunModal();
  // The client is on this test's stack, so the UI system has to let go of it before the test
  // returns.
  ui_->SetClient(nullptr);
  EXPECT_EQ(Keys().actions, (std::vector<UINT32>{ActionUp}));
}

TEST_F(RuntimeTest, TimerServiceFiresOnItsTicksAndIgnoresIdsItDoesNotHave) {
  CTimerService* service = CTimerService::Instance();
  Ticker ticker;
  // The interval counts calls of Tick, not time: with 3, the loop below sees the timer fire on
  // calls 3, 6 and 9. The fake clock plays no part.
  const INT32 id = service->AddCallbackTimer(&ticker, 3);
  ASSERT_NE(id, -1);
  // Ids are signed, so the id is cast to unsigned before the bit is tested.
  EXPECT_NE(static_cast<UINT32>(id) & CTimerService::kCallbackBit, 0u);
  std::vector<int> fired;
  for (int tick = 1; tick <= 9; ++tick) {
    const int before = ticker.ticks;
    service->Tick();
    if (ticker.ticks != before) fired.push_back(tick);
  }
  EXPECT_EQ(fired, (std::vector<int>{3, 6, 9}));
  // -1 is also what a failed add returns, so a caller may well pass it back. None of these three
  // removals may disturb the live timer.
  service->RemoveTimer(-1);
  service->RemoveTimer(0x7FFFFFFF);
  service->RemoveTimer(static_cast<INT32>(0x80001000));
  EXPECT_TRUE(service->InUse(id));
  service->RemoveTimer(id);
  EXPECT_FALSE(service->InUse(id));
  // Callback slots run out at 64.
  std::vector<INT32> ids;
  // This needs the first timer's slot back: were it still taken, the last of the 64 adds would
  // fail instead of the one after them.
  for (int i = 0; i < 64; ++i) ids.push_back(service->AddCallbackTimer(&ticker, 1));
  EXPECT_EQ(service->AddCallbackTimer(&ticker, 1), -1);
  // The ticker is a local, so each of its timers must be gone before the test ends, or a later
  // Tick would call a dead object.
  for (INT32 taken : ids) service->RemoveTimer(taken);

  // A node timer goes with its node.
  class Timed : public CComponent {
   public:
    using CComponent::CComponent;
    void OnTimer(INT32) override { ++fires; }
    int fires = 0;
  };
  auto* timed = new Timed(root_);
  const INT32 slot = service->AddNodeTimer(timed->GetNode(), 1, 0);
  service->Tick();
  EXPECT_EQ(timed->fires, 1);
  // Release gives up only the test's own reference; the tree holds the node until RemoveChild.
  // From then on timed must not be used, so the test asks the service about the slot instead.
  timed->Release();
  root_->RemoveChild(timed->GetNode());
  service->Tick();
  EXPECT_FALSE(service->InUse(slot));
}

// Keeps the order of the calls in one list and the step values in another, so a test can check
// either without the other.
class Steps : public CAnimationTarget {
 public:
  void OnAnimationStart(UINT32) override { calls.push_back("start"); }
  void OnAnimationEnd(UINT32) override { calls.push_back("end"); }
  void OnAnimationStep(UINT32, double value) override {
    values.push_back(value);
    calls.push_back("step");
  }
  std::vector<std::string> calls;
  std::vector<double> values;
};

TEST_F(RuntimeTest, AnimationsReportProgressEndAndTurn) {
  CAnimationManager* manager = CAnimationManager::Instance();
  Steps steps;
  CAnimation animation(EaseLinear);
  animation.target = &steps;
  animation.timing.duration = 400;
  animation.Start();
  EXPECT_TRUE(ui_->IsAnimating());
  firmware_.Advance(200'000);
  manager->Step();
  // 200 of 400 ms on a linear curve is 0.5. The next 200 ms bring the last step, at exactly 1.0,
  // and the end is reported after that step in the same pass.
  EXPECT_DOUBLE_EQ(steps.values.back(), 0.5);
  firmware_.Advance(200'000);
  manager->Step();
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"start", "step", "step", "end"}));
  EXPECT_DOUBLE_EQ(steps.values.back(), 1.0);
  EXPECT_FALSE(animation.timing.running);

  // Reversed runs end at 0; an auto-reversing one turns and goes on.
  animation.timing.reversed = 1;
  animation.timing.autoReverse = 1;
  animation.Start();
  firmware_.Advance(400'000);
  manager->Step();
  EXPECT_DOUBLE_EQ(steps.values.back(), 0.0);
  // The turn flips the direction flag and leaves the animation running, so no new Start is needed
  // for the way back.
  EXPECT_EQ(animation.timing.reversed, 0u);
  EXPECT_TRUE(animation.timing.running);

  // Stopped for a second, then running again: the second does not count.
  animation.timing.autoReverse = 0;
  animation.Start();
  firmware_.Advance(100'000);
  manager->Step();
  animation.timing.running = 0;
  // The pass made while running is 0 has to come before the long wait. Progress then stays at 100
  // of 400 ms, which is 0.25; with the second counted it would be 1100 ms, past the end.
  manager->Step();
  firmware_.Advance(1'000'000);
  animation.timing.running = 1;
  manager->Step();
  EXPECT_DOUBLE_EQ(steps.values.back(), 0.25);

  // Starting twice keeps one slot.
  const INT32 slot = animation.timing.managerSlot;
  animation.Start();
  EXPECT_EQ(animation.timing.managerSlot, slot);
}

// Starts another animation when it ends.
class Chain : public CAnimationTarget {
 public:
  void OnAnimationEnd(UINT32) override {
    if (next != nullptr) next->Start();
  }
  CAnimation* next = nullptr;
};

TEST_F(RuntimeTest, AnAnimationStartedWhenAnotherEndsIsSteppedOnTheNextPass) {
  Steps steps;
  CAnimation later(EaseLinear);
  later.target = &steps;
  later.timing.duration = 100;
  CAnimation first(EaseLinear);
  first.timing.duration = 100;
  Chain chain;
  chain.next = &later;
  first.target = &chain;
  // The chained one holds the earlier slot, which the step has passed when it starts.
  later.Start();
  // Start followed by Stop is there to claim a slot: a stopped animation keeps its slot, and as
  // the first to ask it gets the lower one.
  later.Stop();
  first.Start();
  ASSERT_LT(later.timing.managerSlot, first.timing.managerSlot);
  firmware_.Advance(100'000);
  ui_->RunOnce(false);
  EXPECT_FALSE(first.timing.running);
  EXPECT_TRUE(later.timing.running);
  // The chained animation has not been stepped yet, but it must already count as animating.
  EXPECT_TRUE(ui_->IsAnimating());
  // Cleared so that the value checked below can only come from the second pass: 50 of 100 ms is
  // 0.5.
  steps.values.clear();
  firmware_.Advance(50'000);
  ui_->RunOnce(false);
  ASSERT_FALSE(steps.values.empty());
  EXPECT_DOUBLE_EQ(steps.values.back(), 0.5);
}

// With every slot of the manager taken, one more animation still starts and tells its target
// so, but is never stepped; a slot given back takes the next start.
TEST_F(RuntimeTest, AnAnimationBeyondTheManagersSlotsStartsButNeverSteps) {
  CAnimationManager* manager = CAnimationManager::Instance();
  std::vector<std::unique_ptr<CAnimation>> others;
  for (int i = 0; i < CAnimationManager::kSlots; ++i) {
    others.push_back(std::make_unique<CAnimation>(EaseLinear));
    others.back()->timing.duration = 400;
    others.back()->Start();
  }
  Steps steps;
  CAnimation extra(EaseLinear);
  extra.target = &steps;
  extra.timing.duration = 100;
  extra.Start();
  // -1 means that the animation has no slot. The step below comes 200 ms into a run of 100 and
  // still reports neither a step nor the end.
  EXPECT_EQ(extra.timing.managerSlot, -1);
  EXPECT_TRUE(extra.timing.running);
  firmware_.Advance(200'000);
  manager->Step();
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"start"}));

  // Destroying an animation frees its slot. The last one started held slot kSlots - 1, so that is
  // the number the next Start must get.
  others.pop_back();
  extra.Start();
  EXPECT_EQ(extra.timing.managerSlot, CAnimationManager::kSlots - 1);
  firmware_.Advance(200'000);
  manager->Step();
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"start", "start", "step", "end"}));
}

TEST_F(RuntimeTest, EasingShapes) {
  ANIMATION_TIMING t;
  t.progress = 0.5;
  // The expected values at 0.5 are 0.5 for the straight line, 0.5 * (2 - 0.5) = 0.75 for ease-out
  // and 0.5 cubed = 0.125 for the cubic.
  EXPECT_DOUBLE_EQ(EaseLinear(t), 0.5);
  EXPECT_DOUBLE_EQ(EaseOutQuad(t), 0.75);
  EXPECT_DOUBLE_EQ(EaseCubic(t), 0.125);
  t.progress = 1;
  EXPECT_DOUBLE_EQ(EaseOutQuad(t), 1.0);
}

// Update marks the next object through OnNodeEvent, the same entry that a node's event takes, so a
// chain grows while the list is being flushed.
class Chained : public CDeferredUpdate {
 public:
  void Update() override {
    ++updates;
    if (next != nullptr) next->OnNodeEvent();
  }
  Chained* next = nullptr;
  int updates = 0;
};

TEST_F(RuntimeTest, DeferredUpdatesRunOncePerFlushAndFollowChains) {
  CRenderNode* node = new CRenderNode(root_);
  auto* first = new Chained;
  auto* second = new Chained;
  first->next = second;
  node->AddListener(first, node_event::kXChanged);
  first->Release();  // the node holds it now
  node->SetX(1);
  node->SetX(2);
  node->SetX(3);
  CDeferredUpdateList::Instance()->Flush();
  EXPECT_EQ(first->updates, 1);
  EXPECT_EQ(second->updates, 1);  // marked during the flush, updated in the same flush
  // Gone from the middle or the head, the list stays whole.
  root_->RemoveChild(node);
  // Removing the node also ends first, which must not be touched any more. The test still holds
  // its own reference to second, so that one stays in the list and becomes its head.
  EXPECT_EQ(CDeferredUpdateList::Instance()->Head(), second);
  second->OnNodeEvent();
  CDeferredUpdateList::Instance()->Flush();
  EXPECT_EQ(second->updates, 2);
  second->Release();
  EXPECT_EQ(CDeferredUpdateList::Instance()->Head(), nullptr);
}

TEST_F(RuntimeTest, KineticScrollingFlingsAndRespectsEveryBound) {
  CRenderNode* viewport = new CRenderNode(root_);
  viewport->SetWidth(100);
  viewport->SetHeight(100);
  CRenderNode* content = new CRenderNode(viewport);
  content->SetWidth(100);
  content->SetHeight(101);  // one pixel taller: the minimum is -1, a real bound
  CKineticScroller scroller(axis_mode::kVertical);
  scroller.SetTarget(content);
  // The second argument is 100 - 101 = -1, so the content may go up by a single pixel.
  scroller.SetBounds(0, viewport->GetHeight() - content->GetHeight(), 0, 0);

  // A fast upward drag: five samples, 20 pixels a millisecond.
  device_.reports = {};
  POINTER_STATE press = At(50, 90);
  press.LeftPressed = 1;
  device_.reports.push_back(press);
  // BeginTracking takes no position, so the press has to pass through the loop first to put the
  // pointer at (50, 90).
  ui_->RunOnce(false);
  scroller.BeginTracking();
  // Six reports, 1 ms and 10 pixels apart, take y from 80 down to 30: 60 pixels in 6 ms.
  for (int i = 1; i <= 6; ++i) {
    firmware_.Advance(1000);
    POINTER_STATE held = At(50, 90 - 10 * i);
    held.LeftPressed = 1;
    device_.reports.push_back(held);
    ui_->RunOnce(false);
  }
  EXPECT_EQ(content->GetY(), -1);  // dragged 60 up, held at the bound
  scroller.Fling();
  // Upward is negative. The check asks for direction and a fair size and leaves the exact velocity
  // open.
  EXPECT_LT(scroller.tracker.velocityY, -1000);
  CAnimationManager* manager = CAnimationManager::Instance();
  // Twenty steps of 50 ms make one second of glide.
  for (int i = 0; i < 20; ++i) {
    firmware_.Advance(50'000);
    manager->Step();
  }
  EXPECT_EQ(content->GetY(), -1);  // and the glide never passes it either

  // A drag of exactly 10 pixels never flings.
  CRenderNode* free = new CRenderNode(root_);
  CKineticScroller loose(axis_mode::kVertical);
  loose.SetTarget(free);
  POINTER_STATE start = At(0, 50);
  start.LeftPressed = 1;
  device_.reports = {start};
  ui_->RunOnce(false);
  loose.BeginTracking();
  // Five reports of 2 pixels take y from 50 to 40. At 2 pixels a millisecond the drag is quick, so
  // it is its length of 10 that keeps the velocity at 0 and the animation unstarted.
  for (int i = 1; i <= 5; ++i) {
    firmware_.Advance(1000);
    POINTER_STATE held = At(0, 50 - 2 * i);
    held.LeftPressed = 1;
    device_.reports.push_back(held);
    ui_->RunOnce(false);
  }
  loose.Fling();
  EXPECT_EQ(loose.tracker.velocityY, 0);
  EXPECT_FALSE(loose.animation.timing.running);
}

TEST(KineticDistance, AFlingComesToRestWhereConstantDecelerationStopsIt) {
  struct Case {
    double velocity;
    INT32 stop;
  } cases[] = {{1400, 700}, {140, 7}, {-1400, -700}};
  for (const Case& c : cases) {
    CKineticScroller scroller(axis_mode::kVertical);
    const double t = std::abs(c.velocity) / scroller.deceleration;
    const double s = c.velocity >= 0 ? 1 : -1;
    // With t = |v| / a the distance is v * v / (2 * a). A velocity of 1400 and a stop at 700 fit a
    // deceleration of 1400: t is 1, and 1400 - 700 = 700. For 140, t is 0.1 and 14 - 7 = 7. The
    // cast cuts toward zero, so a result just short of a whole number would lose a pixel.
    EXPECT_EQ(static_cast<INT32>(c.velocity * t - s * scroller.deceleration * t * t / 2), c.stop);
  }
}

}  // namespace
