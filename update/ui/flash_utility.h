#pragma once
// The firmware update utility: pick a drive, a folder and a ".CAP" file, let the image's own
// flash driver check it, confirm, write it with progress and reset. Opened from setup's tool
// entry, by "EnterQivUpdate" = 1 (which it clears) and in the flash-update and recovery boot
// modes, where a capsule handed over across the reset is flashed unasked.

#include <span>

#include "frontend/model/page_node.h"
#include "frontend/session/session.h"
#include "platform/uefi/types.h"

// RunFlashUtility (declared for the front end in frontend/session/session.h) starts the utility
// over the page being shown and answers the status of clearing "EnterQivUpdate".

// The list functions of the drive and file lists: a request of 0xFFFF fills the list, 0xFFFE
// is a key the list did not take, anything else is the chosen row.
void FlashUtilityDriveSelected(PAGE_ITEM* item, void* request);
void FlashUtilityFileSelected(PAGE_ITEM* item, void* request);
void OnFlashUtilityKey(PAGE_ITEM* item, void* value);
void OnFlashUtilityExitButton(PAGE_ITEM* item);
void ConfirmExitFlashUtility();
// The utility's page while it runs; none otherwise.
PAGE_NODE* FlashUtilityRoot();
// Checks, confirms and writes a downloaded image as a file from a drive is ("Download
// successfully!" heads the question).
void FlashDownloadedImage(std::span<const UINT8> image);
// The utility's page after the storage way was chosen, the drive list focused when there are
// drives.
void ShowFlashUtilityForStorage();
// The internet button's text: "Internet (Online)" once the server's index was read over a
// connection, "Internet (Offline)" when there is none.
void ShowInternetState(bool online);
// The folder the file list shows.
const CHAR16* FlashUtilityFolder();
