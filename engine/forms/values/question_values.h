#pragma once
// Question values between their stores and the current-values cache.

#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

// The bytes a control's value takes in its variable.
UINT16 GetControlValueSize(const CONTROL_RECORD* control);
// Re-reads one control from its store into the cache (a driver's callback runs RETRIEVE when
// the store and the cache agree).
EFI_STATUS ReloadControlValue(const CONTROL_RECORD* control);
// Whether a password control's text is kept encoded.
BOOLEAN IsEncodedPasswordControl(const CONTROL_RECORD* control);
// A fresh cache of the loaded values with every form control's built-in default laid over it
// (which = 0x20: manufacturing, otherwise standard).
EFI_STATUS LoadControlDefaults(VALUE_CACHE* cache, UINT16 which);

// Tells a form set's driver that a question changed (CHANGED, a 64-bit value).
EFI_STATUS NotifyQuestionChanged(UINT64 hiiHandle, UINT16 questionId, UINT64 value);
// Routes the question-configuration string of an ACTION.
EFI_STATUS RouteActionConfigString(const CONTROL_RECORD* control);
// The first failing inconsistent-if of the page, or no-submit-if of any page: TRUE when one
// holds. Its error string is shown when the engine's message boxes are there.
BOOLEAN ReportInconsistentControl(const PAGE_RECORD* page);
BOOLEAN ReportNoSubmitControl();
