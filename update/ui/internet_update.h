#pragma once
// The internet update: after making sure the platform's network stack is on, it brings a
// connection up by DHCP, resolves the update server, reads the board's index, offers the
// newest firmware when it is newer than the running one, downloads it (a copy lands on every
// USB drive) and hands it to the same confirm-and-flash routine as a file from a drive.

#include <optional>

#include "frontend/model/page_node.h"
#include "platform/uefi/types.h"

// The utility's internet button.
void StartInternetUpdate(PAGE_ITEM* item);
// True when the platform's network stack is on; otherwise offers to turn it on, which resets.
bool EnsureInternetReady();
// True while a connection is up; it stays up between two starts of the internet update.
bool NetworkOnline();

// The server the update asks and its index folder, by "FTMActiveFlag": the upload server while
// the flag is 1 or cannot be read, the download server otherwise.
struct UPDATE_SERVER {
  const CHAR8* host;
  const CHAR8* folder;
};
UPDATE_SERVER ChooseUpdateServer(std::optional<UINT8> factoryFlag);

// "/pub/PEXU/mb/idx" + folder + the model with hyphens for spaces + ".idx", as 8-bit text;
// false when it does not fit.
bool BuildIndexPath(const CHAR8* folder, const CHAR8* model, CHAR8* path, UINTN size);
// The running version as a number: the two version texts one after the other, read as decimal.
UINT32 VersionNumber(const CHAR8* major, const CHAR8* minor);
// The running firmware's version number, which the index's newest must exceed: as the resident
// flash driver describes it, or this build's own when none does.
UINT32 RunningFirmwareVersion();
