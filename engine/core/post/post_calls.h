#pragma once
// What the power-on flow needs of engine parts that are not in the product yet: the boot
// options and their launch, the password prompts, the legacy boot and the engine's message
// box. Until each lands, its call here answers EFI_UNSUPPORTED (or nothing
// found), and the flow goes on as it would without that part.

#include "platform/uefi/types.h"

// The boot options, their launch and the Key#### hot keys.
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/hot_keys.h"
#include "engine/core/boot/launch.h"

// Whether the option is a legacy (BBS) entry.
BOOLEAN IsLegacyBootOption(UINT16 optionNumber);
EFI_STATUS LegacyBootWithoutDevice();

// What the boot options need of the legacy device groups: the groups rebuilt from the
// "LegacyDevOrder" that goes with the boot order, a legacy option's display name, its
// devices' boot priorities before it boots, and the Legacy BIOS boot itself.
void BuildLegacyGroups();
const CHAR16* GetLegacyDeviceOrderName(const BOOT_OPTION_RECORD& record);
void UpdateBbsPriorities(const BOOT_OPTION_RECORD& record, const UINT16* remainingOrder, UINTN remainingCount);
EFI_STATUS PrioritizeSingleBbsDevice(const BOOT_OPTION_RECORD& record, UINTN deviceIndex);
EFI_STATUS LegacyBootByPath(const EFI_DEVICE_PATH_PROTOCOL* devicePath);

// What a launch needs of other parts: the drives' security before the boot, a health check of
// the boot device after a failed load, and the POST logo's graphics mode for the image.
EFI_STATUS NotifyHddSecurityBeforeBoot();
EFI_STATUS CheckBootDeviceHealth(const EFI_DEVICE_PATH_PROTOCOL* devicePath);
EFI_STATUS RestorePostGraphicsMode();

// The engine's message boxes with one "Ok" button: with engine strings, and with given text.
EFI_STATUS ShowEngineStringMessage(UINT16 titleId, UINT16 textId);
EFI_STATUS ShowOneButtonMessage(const CHAR16* title, const CHAR16* text);

// The engine's message box with an engine string and the default buttons, drawn at once.
EFI_STATUS ShowBootFlowMessage(UINT16 stringId);
void CloseBootFlowMessage();
