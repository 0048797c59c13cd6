#pragma once
// What the power-on flow needs of engine parts that are not in the product yet: the boot
// options and their launch, the password prompts, the legacy boot and the engine's message
// box. Until each lands, its call here answers EFI_UNSUPPORTED (or nothing
// found), and the flow goes on as it would without that part.

#include "platform/uefi/types.h"

// Boot and driver options (the Boot####, Driver#### and order variables), read into the
// engine's lists.
EFI_STATUS LoadBootAndDriverOptions();
// Whether the option Boot#### exists and is active; false until the option lists exist.
BOOLEAN IsBootOptionActive(UINT16 optionNumber);
// Whether the option is a legacy (BBS) entry.
BOOLEAN IsLegacyBootOption(UINT16 optionNumber);
EFI_STATUS BootOptionByNumber(UINT16 optionNumber);
EFI_STATUS LaunchFileFromAnyFileSystem(const CHAR16* path);
EFI_STATUS LaunchFirmwareFile(const EFI_GUID* fileGuid);
EFI_STATUS LegacyBootWithoutDevice();

// The Key#### hot keys: loading them, and the option of the first row that matches a key.
EFI_STATUS LoadBootOptionHotKeys();
BOOLEAN MatchBootOptionHotKey(CHAR16 character, UINT16 scanCode, UINT32 shiftState, UINT16* optionNumber);
EFI_STATUS BootHotKeyOption();

// The engine's message box with an engine string and the default buttons, drawn at once.
EFI_STATUS ShowBootFlowMessage(UINT16 stringId);
void CloseBootFlowMessage();

// Drive passwords: the before-boot notification of the drive security handler.
EFI_STATUS NotifyHddSecurityBeforeBoot();
