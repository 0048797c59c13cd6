#pragma once
// The board's say at the setup driver's hook points: what it does around the start of a UEFI
// image, when the setup screen opens and while the POST hot keys are polled, and whether an
// operating system's boot manager is to be started from a fixed disk first. The board shows
// its progress as POST codes on port 0x80, as a board's two-digit display would, and writes
// each step to the log.
//
// "OsBootManager" (kBoardPlatformHooksGuid) names the folder below "EFI\" of a boot manager
// that an installed operating system registered with the board; while it is there, the setup
// driver starts "EFI\<folder>\Boot\bootmgfw.efi" from a fixed disk before any other UEFI image.

#include "platform/uefi/types.h"

inline constexpr EFI_GUID kBoardPlatformHooksGuid = {
    0x2E6B4D90, 0x1C7A, 0x4B35, {0x8F, 0x02, 0x6D, 0xA1, 0x93, 0x5C, 0x7E, 0x48}};
inline constexpr const CHAR16* kOsBootManagerName = u"OsBootManager";

// POST codes of the board's own steps, on the POST code port.
inline constexpr UINT16 kBoardPostCodePort = 0x80;
inline constexpr UINT8 kPostCodeHotKeys = 0x92;
inline constexpr UINT8 kPostCodeSetupScreen = 0xAB;
inline constexpr UINT8 kPostCodeUefiHandOver = 0xAD;
inline constexpr UINT8 kPostCodeUefiReturned = 0xAE;

// Installs BOOT_EXTENSION_PROTOCOL, SETUP_ENTRY_EXTENSION_PROTOCOL and
// POST_HOTKEY_EXTENSION_PROTOCOL on one handle; every step is written through log.
EFI_STATUS InstallPlatformHooks(void (*log)(const char* line));
