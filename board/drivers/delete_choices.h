#pragma once
// The choices of the two delete-option questions of the boot page: today's boot and driver
// options, each by its description (legacy boot options, which setup never deletes, left out). The forms are rewritten
// in the HII database whenever the options change.

#include <span>

#include "platform/uefi/hii.h"

struct OneOfChoice {
  EFI_STRING_ID text;
  UINT16 value;
};

// A copy of a forms package (header included) in which the ONE_OF of `question` keeps its
// first option and offers `choices` after it, in the room that the compiled one-of keeps for
// them (GUID opcodes of board_forms::kOptionRoomGuid) while they fit, so that the package's
// length stays. Answers the copy's size, 0 when the question is
// not there, the package does not read as one, or `out` is too small.
UINTN RewriteOneOfChoices(std::span<const UINT8> package, UINT16 question, std::span<const OneOfChoice> choices,
                          UINT8* out, UINTN capacity);

// Rewrites both questions of the board's forms registered under `forms`.
EFI_STATUS RefreshDeleteChoices(EFI_HII_HANDLE forms);
