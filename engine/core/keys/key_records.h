#pragma once
// The key and pointer records that every input path of the system shares, and the engine's
// action codes into which they are translated.

#include "platform/protocols/key_code.h"
#include "platform/uefi/types.h"

// What a key or pointer action asks for. Carried in 32 bits; 23 is never produced.
enum ACTION_CODE : UINT32 {
  ActionNone = 0,
  ActionLeft = 1,
  ActionRight = 2,
  ActionUp = 3,
  ActionDown = 4,
  ActionPageUp = 5,
  ActionPageDown = 6,
  ActionNextField = 7,
  ActionPreviousField = 8,
  ActionSelect = 9,
  ActionPlus = 10,
  ActionMinus = 11,
  ActionBackspace = 12,
  ActionEscape = 13,
  ActionLetter = 14,
  ActionDigit = 15,
  ActionHelpUp = 16,
  ActionHelpDown = 17,
  ActionHome = 18,
  ActionEnd = 19,
  ActionPointerClick = 20,
  ActionScrollColumnPress = 21,
  ActionPointerOther = 22,
  ActionToggle = 24,
};

// A pointer action in text cells, as an engine input event carries it.
struct POINTER_ACTION {
  UINT32 Row;
  UINT32 Column;
  UINT32 Kind;
};
static_assert(sizeof(POINTER_ACTION) == 12);
