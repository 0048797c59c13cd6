#pragma once
// Hard-disk boot options say where their drive sits on the board: the SATA port label or the
// M.2 socket and the drive's controller name, or that the drive is missing. Runs once a boot,
// before the first setup screen (HOOK_BEFORE_SETUP_SCREEN).

#include "engine/core/boot/boot_options.h"
#include "platform/uefi/types.h"

inline constexpr UINT8 kUnknownLocation = 255;
inline constexpr UINTN kControllerNameChars = 100;

void RenameBootOptionsHook();
// A new pool description, or NULL to keep the option's own.
CHAR16* BuildBootOptionDriveName(const BOOT_OPTION_RECORD& option, const CHAR16* description);
// 0-5: SATA port (label code + 1); 6: the M.2 socket; kUnknownLocation otherwise.
UINT8 GetBootOptionPortLocation(EFI_HANDLE disk);
// The controller's name, blanks at the end removed; its length, 0 without one.
UINTN GetBootOptionControllerName(EFI_HANDLE handle, CHAR16 (&name)[kControllerNameChars]);
