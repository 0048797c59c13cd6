#pragma once
// The containers' fixture: the widget fixture with a scripted pointer device, plain rows to
// fill containers with, and the clock moved until slides and deferred updates have settled.

#include <deque>
#include <vector>

#include "tests/host/toolkit/widgets/base/widget_test.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/attributes.h"

class ScriptedPointer : public CPointerDevice {
 public:
  EFI_STATUS ReadPointerState(POINTER_STATE* state) override;
  std::deque<POINTER_STATE> reports;
};

class ContainerTest : public WidgetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A selectable control of the given size under `parent`, in the given state, registered
  // with the focus list.
  CControl* Row(CRenderNode* parent, INT32 width, INT32 height, WIDGET_STATE state = WIDGET_STATE::Active);
  // Runs every slide and glide to its end and the deferred updates after it.
  void Settle();
  void Flush();
  // One pointer report each, handed to the UI system at once.
  void Press(UINT32 x, UINT32 y);
  void Drag(UINT32 x, UINT32 y);
  void Release(UINT32 x, UINT32 y);
  void Wheel(bool down);
  // A key as the focus manager delivers it: to the focused node, then up its ancestors.
  void Key(UINT32 action);
  CRenderNode* Focused() const;

  ScriptedPointer device_;
  AttributeList attributes_;
};
