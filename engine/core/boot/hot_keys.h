#pragma once
// Boot option hot keys: each Key#### variable binds a key with modifiers to a Boot####
// option, and counts only while that option still has the contents whose CRC32 it carries.

#include "platform/uefi/types.h"

// One row of the hot-key table.
struct BOOT_HOT_KEY {
  // The OR of the scan codes and of the characters of every key of the variable.
  UINT16 ScanCode;
  CHAR16 Character;
  // Shift-state valid plus the modifier bits of EFI_KEY_STATE.
  UINT32 ShiftState;
  UINT16 BootOptionNumber;
  UINT32 BootOptionCrc;
};

extern BOOT_HOT_KEY* gBootHotKeys;
extern UINTN gBootHotKeyCount;

// The first bytes of EFI_KEY_OPTION (UEFI 2.10, section 3.1.6); the keys follow at byte 12.
struct KEY_OPTION_HEADER {
  UINT32 KeyData;
  UINT32 BootOptionCrc;
  UINT16 BootOption;
  UINT16 Reserved;
};
static_assert(sizeof(KEY_OPTION_HEADER) == 12);

// The row a Key#### variable gives, or false when it gives none: too short for its keys, or
// naming a Boot#### that is missing, empty or changed since the key was defined.
bool ReadKeyOption(const void* bytes, UINTN size, BOOT_HOT_KEY* row);

void ClearBootOptionHotKeys();
void ShrinkBootOptionHotKeys();
void AddBootOptionHotKey(const CHAR16* variableName);
EFI_STATUS LoadBootOptionHotKeys();
// The option of the first row that the key matches.
BOOLEAN MatchBootOptionHotKey(CHAR16 character, UINT16 scanCode, UINT32 shiftState, UINT16* optionNumber);
EFI_STATUS BootHotKeyOption();
