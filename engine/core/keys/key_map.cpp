#include "engine/core/keys/key_map.h"

#include "engine/core/util/events.h"
#include "platform/runtime/services.h"

const KEY_MAP_ROW gDefaultKeyMap[18] = {
    {ActionSelect, 0, u'\r', 0, 0, 0},
    {ActionNextField, 0, u'\t', 0, 0, 0},
    {ActionPreviousField, 0, u'\t', 0, 0, shift_state::kValid | shift_state::kLeftShift | shift_state::kRightShift},
    {ActionBackspace, 0, u'\b', 0, 0, 0},
    {ActionMinus, 0, u'-', 0, 0, 0},
    {ActionToggle, 0, u' ', 0, 0, 0},
    {ActionPlus, 0, u'+', 0, 0, 0},
    {ActionLeft, 0, 0, scan_code::kLeft, 0, 0},
    {ActionRight, 0, 0, scan_code::kRight, 0, 0},
    {ActionUp, 0, 0, scan_code::kUp, 0, 0},
    {ActionDown, 0, 0, scan_code::kDown, 0, 0},
    {ActionEscape, 0, 0, scan_code::kEscape, 0, 0},
    {ActionPageUp, 0, 0, scan_code::kPageUp, 0, 0},
    {ActionPageDown, 0, 0, scan_code::kPageDown, 0, 0},
    {ActionHelpUp, 0, u'k', 0, 0, 0},
    {ActionHelpDown, 0, u'm', 0, 0, 0},
    {ActionHome, 0, 0, scan_code::kHome, 0, 0},
    {ActionEnd, 0, 0, scan_code::kEnd, 0, 0},
};

bool MatchShiftState(UINT32 actual, UINT32 wanted) {
  actual &= ~shift_state::kValid;
  wanted &= ~shift_state::kValid;
  if (actual == wanted) return true;
  constexpr UINT32 kPairs[] = {0x003, 0x00C, 0x030, 0x0C0};
  for (const UINT32 pair : kPairs) {
    if ((wanted & pair) != pair) continue;
    if ((actual & pair) == 0) return false;
    actual &= ~pair;
    wanted &= ~pair;
  }
  return actual == wanted;
}

bool MatchKey(const KEY_CODE_DATA& key, UINT16 scanCode, CHAR16 character, UINT32 shiftState) {
  return key.ScanCode == scanCode && key.UnicodeChar == character && MatchShiftState(key.ShiftState, shiftState);
}

ACTION_CODE MapKeyToAction(KEY_CODE_DATA* key) {
  const KEY_CODE_DATA record = *key;
  for (const KEY_MAP_ROW& row : gDefaultKeyMap) {
    if (MatchKey(record, row.ScanCode, row.Character, row.ShiftState)) return static_cast<ACTION_CODE>(row.Action);
  }
  const CHAR16 c = record.UnicodeChar;
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return ActionLetter;
  if (c >= u'0' && c <= u'9') return ActionDigit;
  return ActionNone;
}

ACTION_CODE MapMouseToAction(POINTER_ACTION* pointer) {
  if (pointer == nullptr) return ActionNone;
  switch (pointer->Kind) {
    case 1:
      return ActionEscape;
    case 2:
      return ActionPointerClick;
    case 4:
      return ActionSelect;
    case 6:
      return ActionScrollColumnPress;
    case 9:
      return ActionPointerOther;
    default:
      return ActionNone;
  }
}

namespace {

constexpr UINT64 kKeyWait100ns = 500000;  // 50 ms
constexpr int kMaxDrainedKeys = 64;

}  // namespace

bool IsBareShiftReport(const KEY_CODE_DATA& key) {
  return (key.ToggleState & toggle_state::kKeyStateExposed) != 0 && key.ScanCode == 0 && key.UnicodeChar == 0;
}

EFI_STATUS ReadKeyWithTimeout(KEY_CODE_DATA* key) {
  KEY_CODE_PROTOCOL* keyboard = nullptr;
  RETURN_IF_ERROR(
      gBS->HandleProtocol(gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, reinterpret_cast<void**>(&keyboard)));

  EFI_EVENT timer = nullptr;
  RETURN_IF_ERROR(CreateTimerEvent(&timer, nullptr, nullptr, TimerRelative, kKeyWait100ns, TPL_CALLBACK));
  EFI_EVENT events[2] = {keyboard->WaitForKeyCode, timer};
  UINTN index = 0;
  const EFI_STATUS waited = gBS->WaitForEvent(2, events, &index);
  CloseEventAndClear(&timer);
  if (EFI_ERROR(waited) || index == 1) return EFI_NOT_READY;

  EFI_STATUS status = keyboard->ReadKeyCode(keyboard, key);
  if ((key->ToggleState & toggle_state::kKeyStateExposed) != 0) {
    if (EFI_ERROR(status)) return status;
    if (IsBareShiftReport(*key)) status = EFI_NOT_READY;
  }
  if (status == EFI_SUCCESS) {
    // Typed-ahead keys are dropped: only the first key of a burst counts.
    // The bound only guards against a keyboard that never runs dry.
    KEY_CODE_DATA scratch = {};
    for (int drained = 0; drained < kMaxDrainedKeys; ++drained) {
      if (EFI_ERROR(keyboard->ReadKeyCode(keyboard, &scratch)) || IsBareShiftReport(scratch)) break;
    }
  }
  return status;
}
