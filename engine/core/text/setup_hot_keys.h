#pragma once
// The setup hot keys: one table of keys whose handlers the graphical front end puts in when it
// starts (the engine lies below it), read by the front end's dispatch of keys its pages leave.

#include "engine/core/keys/key_records.h"
#include "platform/uefi/types.h"

using SetupHotKeyHandler = void (*)();

struct HOT_KEY_ENTRY {
  UINT16 ScanCode;
  CHAR16 Character;
  UINT32 ShiftState;
  // NULL until the front end fills it in.
  SetupHotKeyHandler Handler;
  UINT64 Flag;
};

// Rows by key.
enum class SetupHotKey : UINT8 { F3 = 0, F7, F8, F12, F6, F10, F2, F5, F1, Escape, F11, Count };
extern HOT_KEY_ENTRY gHotKeyTable[static_cast<UINTN>(SetupHotKey::Count)];

// Runs the handler of every row that the key matches (no modifier held, since every row asks
// for none). Answers FALSE: the key is left to the caller all the same.
BOOLEAN DispatchSetupHotKey(const KEY_CODE_DATA& key);
