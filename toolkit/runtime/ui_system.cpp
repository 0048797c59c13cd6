#include "toolkit/runtime/ui_system.h"

#include <new>

#include "engine/core/hooks/hooks.h"
#include "engine/core/util/events.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/services.h"
#include "toolkit/runtime/deferred_update.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/focus.h"

namespace {

// How long an idle iteration sleeps at most before polling the pointer again (100 ns units).
constexpr UINT64 kIdleWait100ns = 100'000;  // 10 ms

}  // namespace

UINT64 GetTscFrequency() {
  static UINT64 frequency = 0;
  if (frequency == 0) frequency = TimeStampFrequency();
  return frequency;
}

int RemainderShift(UINT64 remainder) {
  const int highest = remainder == 0 ? -1 : 63 - __builtin_clzll(remainder);
  return highest - 33 > 0 ? highest - 33 : 0;
}

UINT64 TicksToMilliseconds(UINT64 ticks) {
  const UINT64 f = GetTscFrequency();
  if (f == 0) return 0;
  const UINT64 q = ticks / f;
  const UINT64 r = ticks % f;
  const int shift = RemainderShift(r);
  return q * 1000 + ((r >> shift) * 1000) / (f >> shift);
}

UINT64 NowMilliseconds() { return TicksToMilliseconds(ReadTimeStamp()); }

CUISystem* CUISystem::Instance() {
  static CUISystem* system = nullptr;
  if (system == nullptr) {
    system = new (std::nothrow) CUISystem();
    if (system != nullptr) system->OpenKeyboard();
  }
  return system;
}

void CUISystem::OpenKeyboard() {
  keyCode_ = nullptr;
  textInputEx_ = nullptr;
  if (gST == nullptr || gST->ConsoleInHandle == nullptr) return;
  keyCode_ = HandleProtocol<KEY_CODE_PROTOCOL>(gST->ConsoleInHandle);
  if (keyCode_ == nullptr) textInputEx_ = HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(gST->ConsoleInHandle);
}

int CUISystem::AddPhaseHook(CPhaseHook* hook, UINT32 phaseNumber, UINT32 argument) {
  for (int i = 0; i < kPhaseSlots; ++i) {
    if (phases_[i].hook == nullptr) {
      phases_[i] = {hook, phaseNumber, argument};
      return i;
    }
  }
  return -1;
}

void CUISystem::RunPhase(UINT32 phaseNumber) {
  for (const PhaseSlot& slot : phases_) {
    if (slot.hook != nullptr && slot.phase == phaseNumber) slot.hook->OnPhase(phaseNumber, slot.argument);
  }
}

int CUISystem::AddPeriodicTimer(CPeriodicTimer* object, UINT32 periodMs) {
  for (int i = 0; i < kTimerSlots; ++i) {
    if (timers_[i].object == nullptr) {
      timers_[i] = {object, periodMs, NowMilliseconds()};
      return i;
    }
  }
  return -1;
}

int CUISystem::AddKeyListener(CKeyListener* listener) {
  for (int i = 0; i < kListenerSlots; ++i) {
    if (keyListeners_[i] == nullptr) {
      keyListeners_[i] = listener;
      return i;
    }
  }
  return -1;
}

int CUISystem::AddPointerListener(CPointerListener* listener) {
  for (int i = 0; i < kListenerSlots; ++i) {
    if (pointerListeners_[i] == nullptr) {
      pointerListeners_[i] = listener;
      return i;
    }
  }
  return -1;
}

void CUISystem::RemovePointerListener(int slot) {
  if (slot >= 0 && slot < kListenerSlots) pointerListeners_[slot] = nullptr;
}

CPointerListener* CUISystem::PointerListener(int slot) const {
  return slot >= 0 && slot < kListenerSlots ? pointerListeners_[slot] : nullptr;
}

CKeyListener* CUISystem::KeyListener(int slot) const {
  return slot >= 0 && slot < kListenerSlots ? keyListeners_[slot] : nullptr;
}

void CUISystem::AddFocusable(CRenderNode* node, UINT8 value) {
  for (CKeyListener* listener : keyListeners_) {
    if (listener != nullptr) listener->AddFocusable(node, value);
  }
}

void CUISystem::FocusFirst() {
  for (CKeyListener* listener : keyListeners_) {
    if (listener != nullptr) listener->FocusFirst();
  }
}

void CUISystem::ClearFocusables() {
  for (CKeyListener* listener : keyListeners_) {
    if (listener != nullptr) listener->ClearFocusables();
  }
}

void CUISystem::SetFocus(CRenderNode* node) {
  for (CKeyListener* listener : keyListeners_) {
    if (listener != nullptr) listener->SetFocus(node);
  }
}

void CUISystem::ResetPointerHover() {
  for (CPointerListener* listener : pointerListeners_) {
    if (listener != nullptr) listener->ResetHover();
  }
}

void CUISystem::CancelPointerCapture() {
  CPointerRouter* router = CPointerRouter::Instance();
  INT32 savedX, savedY;
  router->GetPressPosition(&savedX, &savedY);
  // A release at (0, 0) that far from the press makes no click.
  router->SetPressPosition(100, 100);
  if (pointerListeners_[0] != nullptr) pointerListeners_[0]->OnLeftUp(0, 0, 0);
  for (int i = 1; i < kListenerSlots; ++i) {
    if (pointerListeners_[i] == nullptr) continue;
    router->SetPressPosition(100, 100);
    CPointerListener* listener = pointerListeners_[i];
    pointerListeners_[i] = nullptr;
    listener->OnLeftUp(0, 0, 0);
  }
  router->SetPressPosition(savedX, savedY);
}

bool CUISystem::ReadKeyCode(KEY_CODE_DATA* key) {
  if (EFI_ERROR(keyCode_->ReadKeyCode(keyCode_, key))) return false;
  // A bare shift or lock key reports itself with no scan code and no character.
  return !((key->ToggleState & toggle_state::kKeyStateExposed) != 0 && key->ScanCode == 0 && key->UnicodeChar == 0);
}

bool CUISystem::PollKeyboard() {
  if (keyCode_ != nullptr) {
    if (!ReadKeyCode(&currentKey_)) return false;
    // Auto-repeat must not queue up: what was typed behind this key is dropped, up to a bare
    // modifier report, which counts as an empty queue like everywhere else.
    KEY_CODE_DATA scratch;
    for (int i = 0; i < 64 && ReadKeyCode(&scratch); ++i) {
    }
  } else if (textInputEx_ != nullptr) {
    EFI_KEY_DATA data = {};
    if (EFI_ERROR(textInputEx_->ReadKeyStrokeEx(textInputEx_, &data))) return false;
    currentKey_.ScanCode = data.Key.ScanCode;
    currentKey_.UnicodeChar = data.Key.UnicodeChar;
    currentKey_.ShiftState = data.KeyState.KeyShiftState;
    currentKey_.ToggleState = data.KeyState.KeyToggleState;
  } else {
    return false;
  }
  DispatchKey();
  return true;
}

void CUISystem::DispatchKey() {
  const KEY_CODE_DATA key = currentKey_;
  const ACTION_CODE action = MapKeyToActionHook(key);
  for (int i = 0; i < kListenerSlots; ++i) {
    if (keyListeners_[i] != nullptr) keyListeners_[i]->OnKey(action);
  }
}

bool CUISystem::PollPointer() {
  if (pointerDevice_ == nullptr) return false;
  POINTER_STATE state = {};
  if (EFI_ERROR(pointerDevice_->ReadPointerState(&state))) return false;
  pointerState_ = state;
  if (state.WheelUp || state.WheelDown) {
    // The wheel is the arrow keys, without the modifiers of whatever key came last.
    currentKey_ = {};
    currentKey_.ScanCode = state.WheelUp ? scan_code::kUp : scan_code::kDown;
    DispatchKey();
    return true;
  }
  cursorX_ = state.X;
  cursorY_ = state.Y;
  const INT32 x = static_cast<INT32>(cursorX_);
  const INT32 y = static_cast<INT32>(cursorY_);
  // The cursor moves first: a listener that places something by it (a tooltip) must see where
  // the pointer is now.
  if (CDirtyRegionManager* compositor = CDirtyRegionManager::Existing()) {
    if (CRenderNode* cursor = compositor->CursorNode()) {
      cursor->SetX(x);
      cursor->SetY(y);
    }
  }
  // Listeners may come and go while they are told; each slot is read when its turn comes.
  const auto tell = [&](void (CPointerListener::*operation)(INT32, INT32, UINT32)) {
    for (int i = 0; i < kListenerSlots; ++i) {
      if (pointerListeners_[i] != nullptr) (pointerListeners_[i]->*operation)(x, y, 0);
    }
  };
  if (state.LeftPressed) {
    tell(leftHeld_ ? &CPointerListener::OnMove : &CPointerListener::OnLeftDown);
    if (rightHeld_) tell(&CPointerListener::OnRightUp);
    leftHeld_ = true;
    rightHeld_ = false;
    doubleClickSeen_ = false;
  } else if (state.RightPressed) {
    tell(rightHeld_ ? &CPointerListener::OnMove : &CPointerListener::OnRightDown);
    if (leftHeld_) tell(&CPointerListener::OnLeftUp);
    rightHeld_ = true;
    leftHeld_ = false;
    doubleClickSeen_ = false;
  } else if (state.DoubleClick) {
    tell(&CPointerListener::OnDoubleClick);
    if (rightHeld_) tell(&CPointerListener::OnRightUp);
    leftHeld_ = rightHeld_ = false;
    doubleClickSeen_ = true;
  } else {
    if (leftHeld_) tell(&CPointerListener::OnLeftUp);
    if (rightHeld_) tell(&CPointerListener::OnRightUp);
    leftHeld_ = rightHeld_ = doubleClickSeen_ = false;
    tell(&CPointerListener::OnMove);
  }
  return true;
}

bool CUISystem::RunTimers() {
  const UINT64 now = NowMilliseconds();
  bool ticked = false;
  for (TimerSlot& slot : timers_) {
    if (slot.object == nullptr || slot.periodMs == 0) continue;
    const INT32 elapsed = static_cast<INT32>(static_cast<UINT32>(now - slot.lastTickMs));
    if (elapsed < 0 || static_cast<UINT32>(elapsed) < slot.periodMs) continue;
    const UINT32 n = static_cast<UINT32>(elapsed) / slot.periodMs;
    slot.lastTickMs += static_cast<UINT64>(n) * slot.periodMs;
    for (UINT32 i = 0; i < n; ++i) slot.object->Tick();
    ticked = true;
  }
  return ticked;
}

bool CUISystem::RunOnce(bool modal) {
  bool busy = false;
  if (layoutRequested_) {
    layoutRequested_ = false;
    RunPhase(phase::kLayout);
    busy = true;
  }
  if (repaintRequested_) {
    repaintRequested_ = false;
    RunPhase(phase::kRepaint);
    busy = true;
  }
  if (animate_) {
    animate_ = false;
    RunPhase(phase::kAnimate);
    busy = true;
  }
  busy |= PollKeyboard();
  busy |= PollPointer();
  busy |= RunTimers();
  if (!modal && client_ != nullptr) {
    client_->RebuildPageIfRequested();
    client_->ApplyEngineNotifications();
  }
  busy |= CDeferredUpdateList::Instance()->Flush();
  if (!modal && pointerDevice_ != nullptr) pointerDevice_->OnIteration();
  return busy || layoutRequested_ || repaintRequested_ || animate_;
}

// Nothing was due: sleep until a key arrives or a short timer runs out, instead of spinning.
void CUISystem::IdleWait() {
  if (gBS == nullptr) return;
  if (idleTimer_ == nullptr && EFI_ERROR(gBS->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &idleTimer_))) {
    idleTimer_ = nullptr;
    return;
  }
  if (EFI_ERROR(gBS->SetTimer(idleTimer_, TimerRelative, kIdleWait100ns))) return;
  EFI_EVENT events[2] = {idleTimer_, nullptr};
  UINTN count = 1;
  if (keyCode_ != nullptr && keyCode_->WaitForKeyCode != nullptr) {
    events[count++] = keyCode_->WaitForKeyCode;
  } else if (textInputEx_ != nullptr && textInputEx_->WaitForKeyEx != nullptr) {
    events[count++] = textInputEx_->WaitForKeyEx;
  }
  UINTN index = 0;
  IgnoreStatus(gBS->WaitForEvent(count, events, &index));
}

void CUISystem::Run() {
  quit = false;
  for (;;) {
    const bool busy = RunOnce(false);
    if (quit) return;
    if (!busy) IdleWait();
  }
}

void CUISystem::RunModal() {
  quitModal = false;
  for (;;) {
    const bool busy = RunOnce(true);
    if (client_ != nullptr && client_->ModalDone()) quitModal = true;
    if (quitModal) return;
    if (!busy) IdleWait();
  }
}
