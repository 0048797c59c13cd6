#pragma once
// The one confirm-and-flash routine of every update path (a file from a drive, a download, a
// capsule handed over across a reset): start the image's own flash driver, let it check the
// image, ask, write with progress, and reset.

#include <span>

#include "platform/protocols/flash_update.h"
#include "update/flash/flash_driver.h"

enum class UpdateOutcome {
  NotUpdateImage,   // no flash driver in it, or the platform would not start it
  NotForThisBoard,  // its flash driver turned it down
  Declined,
  WriteFailed,
  Flashed,  // returns only when the reset did not happen
};

// What an update path shows while the routine runs.
class UpdateScreen : public FlashProgress {
 public:
  // The new image's model, version and date; true to write it.
  virtual bool ConfirmFlash(const FLASH_UPDATE_INFO& info) = 0;
  // The outcome, with the driver's words for a failed write. After Flashed the machine resets
  // when this returns, or at the latest when the reset timer fires.
  virtual void ShowOutcome(UpdateOutcome outcome, const CHAR16* detail) = 0;
};

enum class Confirmation { Ask, Skip };

UpdateOutcome ConfirmAndFlash(std::span<const UINT8> image, UpdateScreen& screen, Confirmation confirmation);

// In boot mode 18 flashes the capsule that the platform handed over, unasked, and resets;
// in any other boot mode does nothing.
void FlashCapsuleAfterReset(UpdateScreen& screen);

// The notify function of the reset timer armed after a successful write: a cold reset.
void EFIAPI FlashResetTimerHandler(EFI_EVENT event, void* context);
