#pragma once
// Question attributes read in place from the IFR opcode a control record points at: string
// ids, limits, the width and offset in the variable, the option list and a suppress-if value.

#include "engine/forms/tables/records.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

UINT16 GetIfrHelpToken(const UINT8* opcode);
UINT16 GetIfrPromptToken(const UINT8* opcode);
UINT16 GetIfrTitleToken(const UINT8* opcode);
UINT64 GetIfrMinimum(const UINT8* opcode);
UINT64 GetIfrMaximum(const UINT8* opcode);
UINT64 GetIfrStep(const UINT8* opcode);
UINT16 GetIfrStorageWidth(const UINT8* opcode);
UINT16 GetIfrVarOffset(const UINT8* opcode);

inline constexpr UINT16 kNoEqIdValue = 0xFFFF;
// The value of the first EQ_ID_VAL after the last SUPPRESS_IF before `position`.
UINT16 GetSuppressIfEqIdValue(const UINT8* suppressIf, const UINT8* position);

// The options of a one-of (or the two of a checkbox). The arrays are replaced by new ones
// that the caller frees.
EFI_STATUS GetControlOptionList(const CONTROL_RECORD* control, EFI_HII_HANDLE* hiiHandle, UINT16** stringIds,
                                UINT64** values, UINTN* count, UINT8* interactive, UINT16* questionId);
void CollectOneOfOptions(const CONTROL_RECORD* control, UINT16** stringIds, UINT64** values, UINTN* count,
                         UINTN* capacity);
void GetOneOfOptionWidth(const CONTROL_RECORD* control, UINT8* valueType, UINT8* width);

// Decides whether an option inside a suppress-if is hidden; provided by the condition walk.
UINT8 EvaluateOptionConditions(const CONTROL_RECORD* control, const UINT8* conditionStart, const UINT8* option);
