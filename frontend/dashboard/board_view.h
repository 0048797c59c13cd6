#pragma once
// What the dashboard reads of the board and hands back to it, through the board data's
// providers: texts are new pool strings the caller frees, or none when the board has none.

#include "platform/uefi/types.h"

CHAR16* BoardItemText(INT32 item, UINT64* value);
CHAR16* MemorySlotText(UINT8 slot);
// The board data's own storage line (not a copy), or none.
const CHAR16* StorageLineText(UINT8 line);
UINTN DimmSlotCount();
UINTN StorageLineCount();
UINT64 BoardReading(INT32 reading);

// The tuning mode: the board's mode and count; false without them.
bool ReadTuningMode(UINT8* mode, UINT8* count);
void StoreTuningMode(UINT8 mode);
void DetectCustomTuning();
// Boards whose processor has no power-saving preset.
bool TuningSkipsFirstMode();

// The memory profiles the board offers (state 0 without its protocol) and the one in use.
inline constexpr UINT8 kNoBoardProfile = 255;
struct BOARD_PROFILE {
  UINT8 state;
  UINT8 currentProfile;  // kNoBoardProfile: none
};
BOARD_PROFILE ReadBoardProfile();
void SelectBoardProfile(UINT8 profile);
// The memory profile's text: the board's profile name, or none for "Disabled".
CHAR16* MemoryProfileName();
