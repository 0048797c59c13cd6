#include "board/drivers/key_code.h"

#include "platform/runtime/services.h"

namespace {

constexpr UINT32 kShiftKeys = shift_state::kLeftShift | shift_state::kRightShift;
constexpr CHAR16 kFirstPrintable = 0x20;

bool gInputLocked = false;
// The lock keys' state at the last key read, which tells which lock a bare report toggled.
UINT8 gLastToggle = 0;

// Keys from the on-screen keyboard, filled from its timer and emptied by reads, both at
// TPL_NOTIFY. A click faster than the reader waits here rather than replacing the last.
class QueuedKeys {
 public:
  bool Push(CHAR16 character) {
    if (count_ == kRoom) return false;
    keys_[(first_ + count_) % kRoom] = character;
    ++count_;
    return true;
  }
  CHAR16 Take() {
    if (count_ == 0) return 0;
    const CHAR16 character = keys_[first_];
    first_ = (first_ + 1) % kRoom;
    --count_;
    return character;
  }
  bool Empty() const { return count_ == 0; }
  void Clear() { first_ = count_ = 0; }

 private:
  static constexpr UINTN kRoom = 16;
  CHAR16 keys_[kRoom] = {};
  UINTN first_ = 0;
  UINTN count_ = 0;
};
QueuedKeys gQueuedKeys;

KEY_CODE_PROTOCOL gKeyCode = {nullptr, nullptr, nullptr};

// The wait event is the console's: a queued key signals it, so that a reader waiting for a
// key wakes for a typed one too. Checking the event clears it, so it is signalled again for
// each key still queued after a read.
void SignalWaitingReader() {
  if (gKeyCode.WaitForKeyCode != nullptr) IgnoreStatus(gBS->SignalEvent(gKeyCode.WaitForKeyCode));
}

EFI_STATUS EFIAPI ResetKeyCode(KEY_CODE_PROTOCOL*, BOOLEAN extendedVerification) {
  // A reset drops the keys typed ahead, the on-screen keyboard's with the console's.
  const EFI_TPL tpl = gBS->RaiseTPL(TPL_NOTIFY);
  gQueuedKeys.Clear();
  gBS->RestoreTPL(tpl);
  if (auto* ex = HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(gST->ConsoleInHandle)) {
    return ex->Reset(ex, extendedVerification);
  }
  return gST->ConIn->Reset(gST->ConIn, extendedVerification);
}

EFI_STATUS EFIAPI ReadKeyCode(KEY_CODE_PROTOCOL*, KEY_CODE_DATA* key) {
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  if (gInputLocked) return EFI_NOT_READY;
  const EFI_TPL tpl = gBS->RaiseTPL(TPL_NOTIFY);
  const CHAR16 queued = gQueuedKeys.Take();
  if (queued != 0 && !gQueuedKeys.Empty()) SignalWaitingReader();
  gBS->RestoreTPL(tpl);
  if (queued != 0) {
    *key = KEY_CODE_DATA{};
    key->UnicodeChar = queued;
    return EFI_SUCCESS;
  }
  EFI_KEY_DATA data{};
  if (auto* ex = HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(gST->ConsoleInHandle)) {
    RETURN_IF_ERROR(ex->ReadKeyStrokeEx(ex, &data));
  } else {
    // A console without the extended protocol reports no shift state at all.
    RETURN_IF_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &data.Key));
  }
  *key = KeyCodeFromKeyData(data, gLastToggle);
  if ((data.KeyState.KeyToggleState & toggle_state::kValid) != 0) gLastToggle = data.KeyState.KeyToggleState;
  return EFI_SUCCESS;
}

}  // namespace

KEY_CODE_DATA KeyCodeFromKeyData(const EFI_KEY_DATA& key, UINT8 previousToggle) {
  KEY_CODE_DATA out{};
  out.ScanCode = key.Key.ScanCode;
  out.UnicodeChar = key.Key.UnicodeChar;
  out.ShiftState = key.KeyState.KeyShiftState;
  out.ToggleState = key.KeyState.KeyToggleState;
  if ((out.ShiftState & shift_state::kValid) != 0 && out.UnicodeChar >= kFirstPrintable) {
    out.ShiftState &= ~kShiftKeys;
  }
  const UINT8 toggled = static_cast<UINT8>(out.ToggleState ^ previousToggle);
  if (out.ScanCode == 0 && out.UnicodeChar == 0 && (out.ToggleState & toggle_state::kValid) != 0) {
    if ((toggled & toggle_state::kCapsLock) != 0) {
      out.PhysicalKey = physical_key::kCapsLock;
    } else if ((toggled & toggle_state::kNumLock) != 0) {
      out.PhysicalKey = physical_key::kNumLock;
    } else if ((toggled & toggle_state::kScrollLock) != 0) {
      out.PhysicalKey = physical_key::kScrollLock;
    }
  }
  return out;
}

EFI_STATUS InstallKeyCodeProtocol() {
  auto* ex = HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(gST->ConsoleInHandle);
  gQueuedKeys.Clear();
  gLastToggle = 0;
  gKeyCode.Reset = ResetKeyCode;
  gKeyCode.ReadKeyCode = ReadKeyCode;
  gKeyCode.WaitForKeyCode = ex != nullptr ? ex->WaitForKeyEx : gST->ConIn->WaitForKey;
  EFI_HANDLE handle = gST->ConsoleInHandle;
  return gBS->InstallProtocolInterface(&handle, &KEY_CODE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gKeyCode);
}

void SetKeyInputLocked(bool locked) { gInputLocked = locked; }

void QueueKeyCode(CHAR16 character) {
  if (character == 0) return;
  const EFI_TPL tpl = gBS->RaiseTPL(TPL_NOTIFY);
  if (gQueuedKeys.Push(character)) SignalWaitingReader();
  gBS->RestoreTPL(tpl);
}
