#pragma once
// The engine's handlers of the boot and reset hooks: drive settings before a reset, the ACPI
// and SMBIOS pointers in the legacy region around a boot, the console-ready signal, the
// platform's boot and setup extensions, an operating system's boot manager started from a fixed
// disk, the further devices of a legacy option, and a reset another driver asked for.

#include "platform/uefi/types.h"

inline constexpr EFI_GUID kConsoleReadyEventGroup = {
    0x1BB13967, 0x8B24, 0x411B, {0x98, 0x28, 0x18, 0xD2, 0x85, 0xA9, 0xCC, 0x4D}};

// HOOK_BEFORE_RESET: secured, unlocked SATA drives stop preserving software settings.
void PreserveAtaSettingsBeforeReset();
// HOOK_BEFORE_LEGACY_BOOT: the RSDP copy goes from the legacy region when compatibility
// support is on.
void ClearLegacyRegionBeforeBoot();
// Opens the legacy region's E and F segments for writes (save) or puts them back.
void LegacyRegionMtrrSaveRestore(bool save);
// HOOK_BEFORE_EFI_BOOT: the RSDP, the "IFE$" record and the SMBIOS entry point are copied
// into the legacy region unless "Exitflag" says not to.
void ExportAcpiSmbiosPointers();
// HOOK_DRAW_LOGO_SCREEN and HOOK_POST_SCREEN_REDRAWN: the console-ready group is signalled
// once console input exists, or as soon as it arrives.
void SignalConsoleReadyGroup();
void BootExtensionBeforeEfiBoot();
void BootExtensionAfterEfiBoot();
// HOOK_BEFORE_SETUP_SCREEN.
void CallSetupEntryExtension();
// HOOK_BEFORE_EFI_BOOT: the boot manager file that the setup extension names, from the first
// fixed disk that has it.
void LaunchBootmgfwFile();
// HOOK_AFTER_LEGACY_BOOT: the booted legacy option once more for each further device.
void RetryLegacyBootOtherDevices();
// HOOK_DRAW_LOGO_SCREEN.
void ResetIfRequested();

// The address of the RSDP copy in the legacy region, once made.
extern void* gLegacyRsdpCopy;
