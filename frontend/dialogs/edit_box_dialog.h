#pragma once
// The edit box dialog: a one-line text entry with a title and a prompt, for the engine's
// edit-box service and the profile dialog's file name. The committed text is in the caller's
// buffer when it returns; "Cancel" leaves the buffer as it was.

#include "frontend/model/page_node.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

// `maxLength` counts the characters the buffer holds before its terminator. A null handle
// keeps the title and prompt of the call before.
EFI_STATUS ShowEditBox(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleId, EFI_STRING_ID promptId, CHAR16* buffer,
                       UINT32 maxLength);
PAGE_NODE* BuildEditBoxDialog();
// The caller's buffer while the dialog runs; none otherwise.
CHAR16* EditBoxBuffer(UINT32* maxLength);
void EditBoxOk(PAGE_ITEM* item);
void EditBoxCancel(PAGE_ITEM* item);
