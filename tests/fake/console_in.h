#pragma once
// The keyboard: one queue of keys that the test fills, read through Simple Text Input and
// Simple Text Input Ex alike. Each protocol's wait event is signalled while keys are queued.

#include <deque>
#include <string_view>

#include "platform/uefi/simple_text.h"
#include "tests/fake/bound_protocol.h"
#include "tests/fake/events.h"

class FakeConsoleIn {
 public:
  explicit FakeConsoleIn(FakeEvents& events);
  ~FakeConsoleIn();
  FakeConsoleIn(const FakeConsoleIn&) = delete;
  FakeConsoleIn& operator=(const FakeConsoleIn&) = delete;

  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* Protocol() { return &simple_.protocol; }
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* ProtocolEx() { return &extended_.protocol; }

  EFI_STATUS Read(EFI_KEY_DATA* key);
  void Reset() { keys_.clear(); }
  EFI_STATUS SetState(const UINT8* toggleState);

  // Test side.
  void Push(const EFI_KEY_DATA& key) { keys_.push_back(key); }
  void PushKey(CHAR16 character, UINT16 scanCode = 0, UINT32 shiftState = 0);
  void PushText(std::u16string_view text);
  // A key that arrives when the fake clock has moved on that far, typed while a wait runs.
  void PushAfter(UINT64 microseconds, const EFI_KEY_DATA& key);
  size_t Pending() const { return keys_.size(); }
  UINT8 ToggleState() const { return toggleState_; }

 private:
  static void EFIAPI CheckKeys(EFI_EVENT event, void* context);

  FakeEvents& events_;
  BoundProtocol<EFI_SIMPLE_TEXT_INPUT_PROTOCOL, FakeConsoleIn> simple_;
  BoundProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL, FakeConsoleIn> extended_;
  std::deque<EFI_KEY_DATA> keys_;
  UINT8 toggleState_ = 0;
};
