/*
 * Feeds both text input protocols from one key queue, so a key read through either is gone for the
 * other. The test side appends keys at once or at a later fake time, and reads take them from the
 * front. Each protocol has its own wait event, and both share one check of the queue.
 */
#include "tests/fake/console_in.h"

namespace {
using Simple = BoundProtocol<EFI_SIMPLE_TEXT_INPUT_PROTOCOL, FakeConsoleIn>;
using Extended = BoundProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL, FakeConsoleIn>;

EFI_STATUS EFIAPI ResetService(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* self, BOOLEAN) {
  Simple::From(self).Reset();
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI ReadKeyStrokeService(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* self, EFI_INPUT_KEY* key) {
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  // Read into a local first, so the caller's key is written only on success; the shift and toggle
  // state is dropped, as this protocol has no place for it.
  EFI_KEY_DATA data{};
  RETURN_IF_ERROR(Simple::From(self).Read(&data));
  *key = data.Key;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI ResetExService(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* self, BOOLEAN) {
  Extended::From(self).Reset();
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI ReadKeyStrokeExService(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* self, EFI_KEY_DATA* key) {
  return Extended::From(self).Read(key);
}
EFI_STATUS EFIAPI SetStateService(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* self, UINT8* toggleState) {
  return Extended::From(self).SetState(toggleState);
}
}  // namespace

FakeConsoleIn::FakeConsoleIn(FakeEvents& events) : events_(events) {
  simple_.owner = this;
  simple_.protocol.Reset = ResetService;
  simple_.protocol.ReadKeyStroke = ReadKeyStrokeService;
  extended_.owner = this;
  extended_.protocol.Reset = ResetExService;
  extended_.protocol.ReadKeyStrokeEx = ReadKeyStrokeExService;
  extended_.protocol.SetState = SetStateService;
  // A wait event's notify function runs when the event is checked or waited on, so pushing a key
  // need not signal anything.
  IgnoreStatus(events_.Create(EVT_NOTIFY_WAIT, TPL_NOTIFY, CheckKeys, this, nullptr, &simple_.protocol.WaitForKey));
  IgnoreStatus(events_.Create(EVT_NOTIFY_WAIT, TPL_NOTIFY, CheckKeys, this, nullptr, &extended_.protocol.WaitForKeyEx));
}

// Closing goes through the events object, which must therefore outlive the keyboard.
FakeConsoleIn::~FakeConsoleIn() {
  IgnoreStatus(events_.Close(simple_.protocol.WaitForKey));
  IgnoreStatus(events_.Close(extended_.protocol.WaitForKeyEx));
}

void EFIAPI FakeConsoleIn::CheckKeys(EFI_EVENT event, void* context) {
  auto* self = static_cast<FakeConsoleIn*>(context);
  if (!self->keys_.empty()) IgnoreStatus(self->events_.Signal(event));
}

EFI_STATUS FakeConsoleIn::Read(EFI_KEY_DATA* key) {
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  // An empty queue leaves the caller's key untouched.
  if (keys_.empty()) return EFI_NOT_READY;
  *key = keys_.front();
  keys_.pop_front();
  return EFI_SUCCESS;
}

// The state is only kept for the test to look at; queued keys do not change.
EFI_STATUS FakeConsoleIn::SetState(const UINT8* toggleState) {
  if (toggleState == nullptr) return EFI_INVALID_PARAMETER;
  toggleState_ = *toggleState;
  return EFI_SUCCESS;
}

void FakeConsoleIn::PushKey(CHAR16 character, UINT16 scanCode, UINT32 shiftState) {
  EFI_KEY_DATA key{};
  key.Key.ScanCode = scanCode;
  key.Key.UnicodeChar = character;
  key.KeyState.KeyShiftState = shiftState;
  Push(key);
}

void FakeConsoleIn::PushText(std::u16string_view text) {
  for (CHAR16 character : text) PushKey(character);
}

void FakeConsoleIn::PushAfter(UINT64 microseconds, const EFI_KEY_DATA& key) {
  // The key is captured by value because the caller's reference may be gone by then; the keyboard
  // itself must still exist.
  events_.At(microseconds, [this, key] { Push(key); });
}
