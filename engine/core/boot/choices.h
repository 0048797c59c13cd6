#pragma once
// Choices that only exist at run time, written into a one-of question's own copy of its IFR:
// one per visible boot or driver option, one per device of the edited legacy group, one per
// platform language, each list with "Disabled" (the free option number) where it applies. The
// option names keep their string ids between page builds.

#include "engine/forms/tables/records.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

extern EFI_HII_HANDLE gBootOrderHiiHandle;
extern EFI_HII_HANDLE gDriverOrderHiiHandle;

// Each builder points the record at a new buffer with its choices (see ExtendControlOpcodes).
// The record's owner frees that buffer with the record, and still owns the bytes it had before.
void BuildLanguageChoices(CONTROL_RECORD* control);
void BuildBootOptionChoices(CONTROL_RECORD* control, UINT16 current);
void BuildDriverOptionChoices(CONTROL_RECORD* control, UINT16 current);
void BuildLegacyDeviceChoices(CONTROL_RECORD* control, UINT16 current);
EFI_STRING_ID GetBootOptionNameToken(EFI_HII_HANDLE hiiHandle, UINTN index);
EFI_STRING_ID GetDriverOptionNameToken(EFI_HII_HANDLE hiiHandle, UINTN index);
// The suppress condition's test of a special list and the slot it tests; NULL when none.
const UINT8* ResolveConditionVariable(const CONTROL_RECORD* control, UINT32* slot);
// The option names' string ids that the builders keep from one build to the next.
void ForgetOptionNameIds();
