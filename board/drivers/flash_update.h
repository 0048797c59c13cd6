#pragma once
// The board's flash driver: the flash update protocol over the emulated flash chip (the raw
// disk that starts with the setup volume). It checks an image's capsule fields, model, length
// and checksum, and writes the flash contents over the chip, then reads them back.

#include "board/drivers/flash_image.h"
#include "platform/protocols/flash_update.h"

// Installs the protocol on *handle (a new one when NULL). `running` names the firmware in
// flash, for the information block until an image has been checked; NULL takes the build's
// own model and version.
EFI_STATUS InstallFlashUpdate(EFI_HANDLE* handle, const FlashIdentity* running);

// The identity of the firmware in the flash chip, when an update wrote one.
bool ReadFlashIdentity(FlashIdentity* identity);

// The identity of the firmware as built: its model, version and date from the build settings.
FlashIdentity BuiltFlashIdentity();
