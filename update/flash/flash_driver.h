#pragma once
// Starting an update image's own flash driver, and letting it check and write the image.

#include <span>

#include "platform/protocols/flash_update.h"
#include "platform/uefi/types.h"

inline constexpr size_t kFlashMessageLength = 256;

// Finds the image's flash driver, removes every installed instance of the flash update
// protocol and starts the driver from memory, which installs the instance for this image.
// A driver the platform does not let load is never started: when LoadImage fails but still
// gives a handle (a security violation does), the image is unloaded.
EFI_STATUS LoadFlashDriverFromImage(std::span<const UINT8> image);

// EFI_UNSUPPORTED when the driver turns the image down, else `status`.
EFI_STATUS CheckUpdateImage(std::span<const UINT8> image, EFI_STATUS status, FLASH_UPDATE_PROTOCOL* flash);

// Told about the write while it runs.
class FlashProgress {
 public:
  virtual ~FlashProgress() = default;
  virtual void Started() = 0;
  virtual void Advanced(UINT32 done, UINT32 total) = 0;
};

// Locks the console input, writes the image through the installed driver and waits half a
// second; a failed write opens the input again. On failure `message` holds the driver's own words (or "Updating
// failed!" without a driver) and the status is EFI_UNSUPPORTED (or that of the look-up).
EFI_STATUS FlashFirmwareImage(std::span<const UINT8> image, FlashProgress& progress,
                              CHAR16 (&message)[kFlashMessageLength]);

// Turns the console's input lock with the update password, where the console can be locked:
// the first call locks the input, a second one opens it again.
void ToggleConsoleInputLock();
