#pragma once
// The widget tests' fixture: the toolkit fixture with the pointer router and focus manager
// rooted at the screen, a pointer cursor whose two pictures can be told apart, a recording
// event handler, and a parent component that records the events that reach it.

#include <string>
#include <vector>

#include "tests/host/toolkit/toolkit_test.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/focus.h"
#include "toolkit/widgets/base/control.h"

// One call of the recording handler.
struct HandlerCall {
  void* item;
  UINT32 code;
  void* value;
  UINT64 copied;  // the first WidgetTest::copyBytes bytes of the value, taken during the call
};

// Records the UI events dispatched to its node.
class EventRecorder : public CComponent {
 public:
  explicit EventRecorder(CRenderNode* parent);
  void OnEvent(UINT32 code) override { events.push_back(code); }
  void OnPointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override { presses.push_back({x, y, flags}); }
  void OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override { releases.push_back({x, y, flags}); }

  struct PointerCall {
    INT32 x, y;
    UINT32 flags;
    bool operator==(const PointerCall&) const = default;
  };
  std::vector<UINT32> events;
  std::vector<PointerCall> presses;
  std::vector<PointerCall> releases;
};

class WidgetTest : public ToolkitTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A component-owned parent for widgets, the size of the screen, with its creation
  // reference dropped (the tree owns it).
  EventRecorder* MakeParent();
  // Releases the creator's reference, as the page factory does.
  template <typename Widget>
  Widget* Adopt(Widget* widget) {
    widget->Release();
    return widget;
  }
  // The cursor picture in use: 2560 (arrow), 2561 (hand), or 0 when none was set.
  UINT16 CursorPicture() const;
  // Types a key through the console and runs one pass of the UI loop, which hands it to the
  // focused node.
  void PressKey(CHAR16 character, UINT16 scanCode = 0);
  // Binds the recording handler and an item to the widget and makes its node selectable.
  void MakeInteractive(CControl* control);

  static void Record(void* item, const WIDGET_EVENT* event, void* value);
  static std::vector<HandlerCall> calls;
  // How many bytes of each value the recording handler copies (values often live only
  // during the call); 0 copies nothing.
  static UINTN copyBytes;
  int item_ = 0;
  CRenderNode* cursor_ = nullptr;
  CPointerRouter* router_ = nullptr;
};
