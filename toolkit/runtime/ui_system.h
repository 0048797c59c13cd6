#pragma once
// The one runtime object of the graphical front end: input devices, key and pointer
// listeners, periodic timers, the phase hooks that lay out, paint and animate the tree, and
// the two loops that drive everything. There are no threads: every iteration polls the
// keyboard and the pointer, reads the clock and calls whatever is due.

#include "platform/protocols/key_code.h"
#include "platform/uefi/simple_text.h"
#include "platform/uefi/types.h"

class CRenderNode;

// Codes that travel between nodes and their components.
namespace ui_event {
inline constexpr UINT32 kChildFocused = 0x10001;
inline constexpr UINT32 kChildBlurred = 0x10002;
inline constexpr UINT32 kPointerOverChild = 0x10003;
inline constexpr UINT32 kPointerLeftChild = 0x10004;
inline constexpr UINT32 kNavigateLeft = 0x9006;
inline constexpr UINT32 kNavigateRight = 0x9007;
inline constexpr UINT32 kNavigateUp = 0x9008;
inline constexpr UINT32 kNavigateDown = 0x9009;
inline constexpr UINT32 kPageUp = 0x9010;
inline constexpr UINT32 kPageDown = 0x9011;
inline constexpr UINT32 kNextField = 0x900D;
inline constexpr UINT32 kFirstItem = 0x9012;
inline constexpr UINT32 kLastItem = 0x9013;
inline constexpr UINT32 kContainerEvent = 0x900C;
inline constexpr UINT32 kCollapseAll = 0x900E;
inline constexpr UINT32 kExpandAll = 0x900F;
// A child's place among its siblings changed: the parent's manager relinks them in its order.
inline constexpr UINT32 kReorderChildren = 0x3;
// A drop-down list closed: page containers lay out again and pass it on.
inline constexpr UINT32 kDropdownClosed = 0x10009;
}  // namespace ui_event

struct POINTER_STATE {
  UINT32 X;
  UINT32 Y;
  UINT8 LeftPressed;
  UINT8 RightPressed;
  UINT8 DoubleClick;
  UINT8 WheelUp;
  UINT8 WheelDown;
};

class CPhaseHook {
 public:
  virtual void OnPhase(UINT32 phase, UINT32 argument) = 0;

 protected:
  ~CPhaseHook() = default;
};

namespace phase {
inline constexpr UINT32 kLayout = 1;
inline constexpr UINT32 kRepaint = 2;
inline constexpr UINT32 kAnimate = 3;
}  // namespace phase

// Each called with (x, y, flags) in screen pixels.
class CPointerListener {
 public:
  virtual void OnMove(INT32 x, INT32 y, UINT32 flags) {}
  virtual void OnLeftDown(INT32 x, INT32 y, UINT32 flags) {}
  virtual void OnLeftUp(INT32 x, INT32 y, UINT32 flags) {}
  virtual void OnRightDown(INT32 x, INT32 y, UINT32 flags) {}
  virtual void OnRightUp(INT32 x, INT32 y, UINT32 flags) {}
  virtual void OnDoubleClick(INT32 x, INT32 y, UINT32 flags) {}
  virtual void ResetHover() {}

 protected:
  ~CPointerListener() = default;
};

class CKeyListener {
 public:
  virtual bool OnKey(UINT32 action) = 0;
  virtual void AddFocusable(CRenderNode* node, UINT8 value) = 0;
  virtual void FocusFirst() = 0;
  virtual void ReorderFocusables(CRenderNode* const* nodes, UINT32 count) = 0;
  virtual void InsertFocusablesAfter(CRenderNode* node, CRenderNode* const* nodes, UINT32 count) = 0;
  virtual void RemoveFocusables(CRenderNode* node, CRenderNode* const* nodes, UINT32 count) = 0;
  virtual void ClearFocusables() = 0;
  virtual void EnsureFocus() = 0;
  virtual void SetFocus(CRenderNode* node) = 0;
  virtual void KillFocus(CRenderNode* node) = 0;
  virtual void GetFocusNode(UINT32 kind, CRenderNode** out) = 0;

 protected:
  ~CKeyListener() = default;
};

// A periodic timer's object: its tick runs once for every whole period that passed.
class CPeriodicTimer {
 public:
  virtual void Tick() = 0;

 protected:
  ~CPeriodicTimer() = default;
};

// The front end's pointer device (its mouse protocol): a read answers EFI_NOT_READY when
// nothing changed since the last one; the per-iteration operation runs once a main-loop pass.
class CPointerDevice {
 public:
  virtual EFI_STATUS ReadPointerState(POINTER_STATE* state) = 0;
  virtual void OnIteration() {}

 protected:
  ~CPointerDevice() = default;
};

// What the main loop asks of the layers above it each iteration.
class CUISystemClient {
 public:
  // Rebuilds the page when the front end asked for it (its page-rebuild request).
  virtual void RebuildPageIfRequested() {}
  // Applies the engine's queued HII package notifications.
  virtual void ApplyEngineNotifications() {}
  // The front end's modal-done flag: a RunModal pass ends its loop when it is 1.
  virtual bool ModalDone() { return false; }

 protected:
  ~CUISystemClient() = default;
};

class CUISystem {
 public:
  static constexpr int kListenerSlots = 5;
  static constexpr int kTimerSlots = 20;
  static constexpr int kPhaseSlots = 10;

  static CUISystem* Instance();

  void Run();
  void RunModal();
  // One iteration of the main loop; answers whether anything at all happened in it.
  bool RunOnce(bool modal);

  int AddPhaseHook(CPhaseHook* hook, UINT32 phase, UINT32 argument);
  void RunPhase(UINT32 phase);
  int AddPeriodicTimer(CPeriodicTimer* object, UINT32 periodMs);
  int AddKeyListener(CKeyListener* listener);
  int AddPointerListener(CPointerListener* listener);
  // Gives a pointer-listener slot back (trackers take one from press to release).
  void RemovePointerListener(int slot);
  CPointerListener* PointerListener(int slot) const;

  void AddFocusable(CRenderNode* node, UINT8 value);
  void FocusFirst();
  void ClearFocusables();
  void SetFocus(CRenderNode* node);
  CKeyListener* KeyListener(int slot) const;
  void ResetPointerHover();
  void CancelPointerCapture();

  void SetPointerDevice(CPointerDevice* device) { pointerDevice_ = device; }
  void SetClient(CUISystemClient* client) { client_ = client; }
  // Opens the keyboard of the console-in handle: the key-code protocol, else Simple Text Input Ex.
  void OpenKeyboard();

  void RequestLayoutPhase() { layoutRequested_ = true; }
  void RequestRepaintPhase() { repaintRequested_ = true; }
  void RequestAnimatePhase() { animate_ = true; }
  bool IsAnimating() const { return animate_; }

  bool quit = false;
  bool quitModal = false;

  INT32 CursorX() const { return static_cast<INT32>(cursorX_); }
  INT32 CursorY() const { return static_cast<INT32>(cursorY_); }
  const KEY_CODE_DATA& CurrentKey() const { return currentKey_; }
  bool UsesKeyCodeProtocol() const { return keyCode_ != nullptr; }

 private:
  CUISystem() = default;
  bool PollKeyboard();
  bool PollPointer();
  bool RunTimers();
  void DispatchKey();
  bool ReadKeyCode(KEY_CODE_DATA* key);
  void IdleWait();

  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* textInputEx_ = nullptr;
  KEY_CODE_PROTOCOL* keyCode_ = nullptr;
  KEY_CODE_DATA currentKey_ = {};
  bool layoutRequested_ = false;
  bool repaintRequested_ = false;
  bool animate_ = false;
  UINT32 cursorX_ = 0;
  UINT32 cursorY_ = 0;
  bool leftHeld_ = false;
  bool doubleClickSeen_ = false;
  bool rightHeld_ = false;
  CKeyListener* keyListeners_[kListenerSlots] = {};
  CPointerListener* pointerListeners_[kListenerSlots] = {};
  struct TimerSlot {
    CPeriodicTimer* object;
    UINT32 periodMs;
    UINT64 lastTickMs;
  };
  TimerSlot timers_[kTimerSlots] = {};
  struct PhaseSlot {
    CPhaseHook* hook;
    UINT32 phase;
    UINT32 argument;
  };
  PhaseSlot phases_[kPhaseSlots] = {};
  POINTER_STATE pointerState_ = {};
  CPointerDevice* pointerDevice_ = nullptr;
  CUISystemClient* client_ = nullptr;
  EFI_EVENT idleTimer_ = nullptr;
};

// Milliseconds of a time-stamp-counter value, without overflow for any counter value.
UINT64 TicksToMilliseconds(UINT64 ticks);
// The right shift that leaves a remainder of whole seconds' ticks at most 34 significant bits,
// so that it can be scaled by a thousand million without overflow.
int RemainderShift(UINT64 remainder);
// The counter's ticks per second, measured once against the firmware's Stall.
UINT64 GetTscFrequency();
// The toolkit's clock: TicksToMilliseconds of the counter now.
UINT64 NowMilliseconds();
