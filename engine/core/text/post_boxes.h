#pragma once
// The text-mode bodies of the POST services' boxes: a plain message box, an extended one with
// its own buttons and exit keys, a timed information box, a progress box and a text box with
// several input fields. Callers' texts are put into engine strings that the boxes show.

#include "engine/forms/textui/message_box.h"
#include "platform/protocols/post_services.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

extern UINT8 gPopupResult;
extern UINT8 gTextBoxResult;
inline constexpr UINT8 kTextBoxRunning = 255;
inline constexpr UINT8 kTextBoxAccepted = 0;
inline constexpr UINT8 kTextBoxCancelled = 1;
// The one information box on screen, if any.
extern MESSAGE_BOX* gInfoBox;

EFI_STATUS RunTextMessageBox(const CHAR16* title, const CHAR16* message, UINT32 boxType, UINT8* selection);
EFI_STATUS ShowMessageBoxExText(const CHAR16* title, const CHAR16* message, const CHAR16* legend, UINT32 typeFlags,
                                UINT8 style, const UINT16* buttons, UINTN buttonCount, const KEY_ENTRY* keys,
                                UINTN keyCount, UINT8* selection, KEY_ENTRY* key);
// A box that stays until the timer of `seconds` removes it (0: until another screen replaces
// it); the timer event goes to `event` and closes itself when it fires. A newer box replaces
// an older one.
EFI_STATUS ShowInfoBoxText(const CHAR16* title, const CHAR16* message, UINTN seconds, EFI_EVENT* event);
void EFIAPI InfoBoxTimeoutCallback(EFI_EVENT event, void* context);
// Takes the information box away now, giving back the cells it covered.
void CloseInfoBox();
// `box` carries the open box between the calls. An update looks at the keyboard for 50 ms
// afterwards: EFI_SUCCESS with the key in `key` when one came, EFI_UNSUPPORTED when none did.
EFI_STATUS ShowProgressBoxText(UINTN action, const CHAR16* title, const CHAR16* message, const CHAR16* thirdLine,
                               UINTN percentage, void** box, KEY_ENTRY* key);
// EFI_ABORTED when cancelled; on acceptance every field's text is copied back to its item.
EFI_STATUS ShowTextBoxText(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, TEXT_BOX_ITEM* items, UINTN count,
                           TextBoxValidator validate);
void PopupResultCallback(OBJECT* container, OBJECT* object, void* cookie);
