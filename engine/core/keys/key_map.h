#pragma once
// Translation of keys and pointer actions into engine actions, the shift-state rule that
// every key table of the system uses, and the short key read that the text objects poll.
// Consumers go through the map hooks (engine/core/hooks/hooks.h), never these maps directly.

#include "engine/core/keys/key_records.h"

// One row of a key table: what the key must be, and what it means.
struct KEY_MAP_ROW {
  UINT8 Action;
  UINT8 Reserved;
  CHAR16 Character;
  UINT16 ScanCode;
  UINT16 Reserved2;
  UINT32 ShiftState;
};
static_assert(sizeof(KEY_MAP_ROW) == 12);

extern const KEY_MAP_ROW gDefaultKeyMap[18];

// Whether a pressed key's shift state satisfies a table's. A wanted pair of bits (both Shifts,
// both Controls, ...) accepts either key of that modifier; a single bit wants exactly that key.
bool MatchShiftState(UINT32 actual, UINT32 wanted);
// Whether a pressed key is a table's key: the same scan code and character, and a shift state
// that satisfies the table's.
bool MatchKey(const KEY_CODE_DATA& key, UINT16 scanCode, CHAR16 character, UINT32 shiftState);

ACTION_CODE MapKeyToAction(KEY_CODE_DATA* key);
ACTION_CODE MapMouseToAction(POINTER_ACTION* pointer);

// One key, waiting at most 50 ms; keys typed ahead of it are read and dropped.
EFI_STATUS ReadKeyWithTimeout(KEY_CODE_DATA* key);
// The keyboard's report of a shift key alone, which is no key press.
bool IsBareShiftReport(const KEY_CODE_DATA& key);
