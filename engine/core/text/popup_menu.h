#pragma once
// The text-mode body of the POST services' popup menu: a scrolling list of the caller's items,
// chosen with the keyboard. An item may carry a callback that runs while the menu stays open,
// and exit-key items end the menu with their key.

#include "engine/forms/textui/popup_list.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

// The caller's items while a menu is open, and how many menus are open.
extern POPUP_MENU_ITEM* gPopupMenuItems;
extern UINTN gPopupMenuDepth;

// `selection` indexes the caller's array: read at the start, written as the highlight moves.
// EFI_SUCCESS for an item without callback chosen; EFI_ABORTED for Esc or an exit key;
// EFI_UNSUPPORTED when nothing is selectable.
EFI_STATUS ShowPopupMenuText(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, EFI_STRING_ID helpStringId,
                             POPUP_MENU_ITEM* items, UINTN count, UINT16* selection);
