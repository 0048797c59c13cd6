#pragma once
// Values of the text browser's controls that live beside the plain variable bytes: dates and
// times (in the real-time clock, the wake-up alarm or a variable), the defaults of one default
// store for a page, and the position of a question on its page.

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

// Where a DATE or TIME question keeps its value (flags bits 4 and 5, UEFI IFR).
enum class DateTimeStorage : UINT8 { Variable = 0x00, Clock = 0x10, Wakeup = 0x20, Unsupported = 0x30 };
DateTimeStorage DateTimeStorageOf(const CONTROL_RECORD* record);

EFI_STATUS ReadDateTimeValue(const CONTROL_RECORD* record, EFI_TIME* time);
EFI_STATUS WriteDateTimeValue(const CONTROL_RECORD* record, const EFI_TIME* time);
// The display position of the question on the page; EFI_NOT_FOUND leaves *index alone.
EFI_STATUS FindControlIndexByQuestionId(UINT32 page, UINT16 questionId, UINT32* index);
// Writes every default of the store into the questions of the record's page.
EFI_STATUS LoadStoreDefaults(const CONTROL_RECORD* record, UINT16 defaultStoreId);
// The value of the question's DEFAULT expression into `out` (8 bytes); its size.
UINT16 EvaluateDefaultExpression(const CONTROL_RECORD* record, UINT8* out);
