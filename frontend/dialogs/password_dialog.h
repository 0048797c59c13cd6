#pragma once
// The setup password dialog for an engine password control: the current password (only when
// one is installed), the new one and its confirmation, checked on "Ok" and stored in the value
// cache or on the drive.

#include "frontend/model/page_node.h"

PAGE_NODE* BuildPasswordDialog();
// Builds the dialog for the control's item and shows it.
void OpenPasswordDialog(PAGE_ITEM* controlItem);
// A character typed into one of the dialog's fields (Backspace removes the last one).
void AppendPasswordCharacter(PAGE_ITEM* fieldItem, CHAR16 character);
void PasswordDialogOk(PAGE_ITEM* item);
void PasswordDialogCancel(PAGE_ITEM* item);
// The confirmed clearing of the installed password.
void ClearInstalledPassword();
// Shows the dialog again with empty fields for another try.
void RetryPasswordDialog();
