#pragma once
// The settings profile dialog: saves the current settings to a USB drive as a ".CMO" profile
// through another module's serializer, loads such a profile again, and writes a readable
// listing of the current settings ("<name>_setting.txt").

#include "frontend/model/page_node.h"
#include "platform/uefi/types.h"
#include "update/profile/profile_file.h"

// The setup services' profile operation: runs the dialog with the serializer until it is
// left, then shows the page that was shown before. Without a USB drive it says so and answers
// EFI_LOAD_ERROR.
EFI_STATUS RunProfileDialog(PROFILE_SERIALIZER serializer);
// Makes the setup services' profile operation run this dialog (at driver start).
void InstallProfileDialog();

void ProfileDriveSelected(PAGE_ITEM* item, void* request);
void ProfileFileSelected(PAGE_ITEM* item, void* request);
void SaveProfileToUsb(PAGE_ITEM* item, void* value);
void ExitProfileDialog();
void ExitProfileDialogKey(PAGE_ITEM* item);
PAGE_NODE* ProfileDialogRoot();
const CHAR16* ProfileFolder();

// The settings listing's lines of the engine's pages: every shown or greyed setting of every
// page but the hidden ones; the caller frees both texts of each line and the array.
EFI_STATUS CollectSettingLines(SettingLine** lines, UINTN* count);
void FreeSettingLines(SettingLine** lines, UINTN count);
