#pragma once
// The popup list dialog: a title, a legend and a list of choices with "Ok" and "Cancel", run
// in a nested loop until a row is chosen or a button closes it. While setup runs it is the POST
// services' popup menu.

#include "engine/forms/textui/popup_list.h"
#include "frontend/model/page_node.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

// EFI_SUCCESS with the caller's index of the chosen item; EFI_UNSUPPORTED when the dialog
// closed without a choice or had nothing to offer.
EFI_STATUS EFIAPI ShowPopupListDialog(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleToken, EFI_STRING_ID legendToken,
                                      POPUP_MENU_ITEM* items, UINTN count, UINT16* selection);
// Builds the dialog's tree again (a new root each time).
PAGE_NODE* BuildPopupListDialog();
// Binds the list row to a copy of the item; the copy is bound again at every rebuild.
void SetPopupListItem(PAGE_ITEM* item);
// Forgets the offered tokens, the kept binding and the last choice.
void ClearPopupList();
