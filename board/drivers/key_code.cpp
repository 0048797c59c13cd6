#include "board/drivers/key_code.h"

#include "platform/runtime/services.h"

namespace {

constexpr UINT32 kShiftKeys = shift_state::kLeftShift | shift_state::kRightShift;
constexpr CHAR16 kFirstPrintable = 0x20;

bool gInputLocked = false;
// One key from the on-screen keyboard, set from its timer.
volatile CHAR16 gQueuedKey = 0;

EFI_STATUS EFIAPI ResetKeyCode(KEY_CODE_PROTOCOL*, BOOLEAN extendedVerification) {
  if (auto* ex = HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(gST->ConsoleInHandle)) {
    return ex->Reset(ex, extendedVerification);
  }
  return gST->ConIn->Reset(gST->ConIn, extendedVerification);
}

EFI_STATUS EFIAPI ReadKeyCode(KEY_CODE_PROTOCOL*, KEY_CODE_DATA* key) {
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  if (gInputLocked) return EFI_NOT_READY;
  const EFI_TPL tpl = gBS->RaiseTPL(TPL_NOTIFY);
  const CHAR16 queued = gQueuedKey;
  gQueuedKey = 0;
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
  *key = KeyCodeFromKeyData(data);
  return EFI_SUCCESS;
}

KEY_CODE_PROTOCOL gKeyCode = {ResetKeyCode, ReadKeyCode, nullptr};

}  // namespace

KEY_CODE_DATA KeyCodeFromKeyData(const EFI_KEY_DATA& key) {
  KEY_CODE_DATA out{};
  out.ScanCode = key.Key.ScanCode;
  out.UnicodeChar = key.Key.UnicodeChar;
  out.ShiftState = key.KeyState.KeyShiftState;
  out.ToggleState = key.KeyState.KeyToggleState;
  if ((out.ShiftState & shift_state::kValid) != 0 && out.UnicodeChar >= kFirstPrintable) {
    out.ShiftState &= ~kShiftKeys;
  }
  return out;
}

EFI_STATUS InstallKeyCodeProtocol() {
  auto* ex = HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(gST->ConsoleInHandle);
  gKeyCode.WaitForKeyCode = ex != nullptr ? ex->WaitForKeyEx : gST->ConIn->WaitForKey;
  EFI_HANDLE handle = gST->ConsoleInHandle;
  return gBS->InstallProtocolInterface(&handle, &KEY_CODE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gKeyCode);
}

void SetKeyInputLocked(bool locked) { gInputLocked = locked; }

void QueueKeyCode(CHAR16 character) { gQueuedKey = character; }
