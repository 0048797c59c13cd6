/*
 * Drives the UI system from a test with scripted input and a test clock. A pointer call queues one
 * report in the scripted device and runs one pass of the UI loop to deliver it, while a key skips
 * the loop and goes straight to the focus manager. The device has to be installed by SetUp before
 * pointer calls can work.
 */
#include "tests/host/toolkit/widgets/containers/containers_test.h"

#include "toolkit/runtime/animation.h"
#include "toolkit/runtime/deferred_update.h"

EFI_STATUS ScriptedPointer::ReadPointerState(POINTER_STATE* state) {
  if (reports.empty()) return EFI_NOT_READY;
  *state = reports.front();
  reports.pop_front();
  return EFI_SUCCESS;
}

void ContainerTest::SetUp() {
  WidgetTest::SetUp();
  CUISystem::Instance()->SetPointerDevice(&device_);
}

void ContainerTest::TearDown() {
  // The UI system is a singleton holding a pointer to a member of this fixture, so the pointer is
  // cleared before the fixture goes away.
  CUISystem::Instance()->SetPointerDevice(nullptr);
  WidgetTest::TearDown();
}

CControl* ContainerTest::Row(CRenderNode* parent, INT32 width, INT32 height, WIDGET_STATE state) {
  auto* row = Adopt(new CControl(parent));
  row->GetNode()->SetWidth(width);
  row->GetNode()->SetHeight(height);
  row->SetSelectable(true);
  row->SetState(state);
  row->RegisterFocusable();
  return row;
}

void ContainerTest::Flush() { CDeferredUpdateList::Instance()->Flush(); }

void ContainerTest::Settle() {
  Flush();
  // Thirty steps of 50 ms move the clock 1.5 s; flushing after each step applies what that step
  // deferred.
  for (int i = 0; i < 30; ++i) {
    firmware_.Advance(50'000);
    CAnimationManager::Instance()->Step();
    Flush();
  }
}

void ContainerTest::Press(UINT32 x, UINT32 y) {
  device_.reports.push_back({x, y, 1, 0, 0, 0, 0});
  firmware_.Advance(1000);
  CUISystem::Instance()->RunOnce(false);
}

void ContainerTest::Drag(UINT32 x, UINT32 y) { Press(x, y); }

void ContainerTest::Release(UINT32 x, UINT32 y) {
  device_.reports.push_back({x, y, 0, 0, 0, 0, 0});
  firmware_.Advance(1000);
  CUISystem::Instance()->RunOnce(false);
}

void ContainerTest::Wheel(bool down) {
  device_.reports.push_back({0, 0, 0, 0, 0, down ? UINT8{0} : UINT8{1}, down ? UINT8{1} : UINT8{0}});
  CUISystem::Instance()->RunOnce(false);
}

void ContainerTest::Key(UINT32 action) { router_->Focus()->OnKey(static_cast<ACTION_CODE>(action)); }

CRenderNode* ContainerTest::Focused() const { return router_->Focus()->FocusedNode(); }
