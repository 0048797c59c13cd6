#pragma once
// Driver callbacks through the HII configuration access protocol (UEFI 2.10, section 35.5),
// with the browser actions of the UEFI specification, and the page submit and discard.

#include "engine/forms/tables/records.h"
#include "engine/forms/values/config_access.h"
#include "platform/uefi/types.h"

enum CALLBACK_KIND : UINT32 {
  CALLBACK_KIND_CHANGING = 1,
  CALLBACK_KIND_RETRIEVE = 2,
  CALLBACK_KIND_FORM_OPEN = 3,
  CALLBACK_KIND_FORM_CLOSE = 4,
  CALLBACK_KIND_DEFAULT_STANDARD = 0x1000,
  CALLBACK_KIND_DEFAULT_MANUFACTURING = 0x1001,
};

// Value types passed to a callback (ACTION questions pass theirs as type 8).
inline constexpr UINT8 IFR_VALUE_BOOLEAN = 4;
inline constexpr UINT8 IFR_VALUE_TIME = 5;
inline constexpr UINT8 IFR_VALUE_DATE = 6;
inline constexpr UINT8 IFR_VALUE_STRING = 7;
inline constexpr UINT8 IFR_VALUE_ACTION = 8;
inline constexpr UINT8 IFR_VALUE_UNDEFINED = 9;
inline constexpr UINT8 IFR_VALUE_BUFFER = 11;
inline constexpr UINT8 IFR_VALUE_REF = 12;

inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_CHANGING = 0;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_CHANGED = 1;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_NONE = 0;

// Set while a driver callback runs on the engine's behalf, and while all of them run.
extern UINT8 gCallbacksRunning;
// Set by the action-request handling when it replaced the stored values, so that the value a
// callback left is not written back.
extern UINT8 gChangedByAction;

EFI_STATUS CallConfigAccessCallback(UINT64 hiiHandle, UINT16 questionId, UINT8 valueType, EFI_IFR_TYPE_VALUE* value,
                                    EFI_BROWSER_ACTION action);
EFI_STATUS InvokeQuestionCallback(const CONTROL_RECORD* control, UINT16 questionId, UINTN reserved, UINT32 kind);
EFI_STATUS InvokeActionCallback(const CONTROL_RECORD* control, UINT16 questionId);
void SavePreviousValue(const CONTROL_RECORD* control);
void SavePreviousPassword(const CONTROL_RECORD* control, const CHAR16* text);
void CallAllInteractiveCallbacks(UINT32 kind);

// The form set of the engine's own setup data: its driver may rely on the engine's handling
// of an EFI_UNSUPPORTED answer.
extern UINT64 gPlatformFormSetHandle;

EFI_STATUS SubmitPageValues(UINT32 pageNumber);
EFI_STATUS DiscardPageValues(UINT32 pageNumber);
BOOLEAN IsPageVisited(UINT32 pageNumber);
void MarkPageVisited(UINT32 pageNumber);
void ClearVisitedPages();
