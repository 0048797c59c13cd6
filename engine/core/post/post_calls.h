#pragma once
// What the power-on flow needs of engine parts that are not in the product yet: the boot
// options and their launch, the logo pictures, the password prompts, the legacy boot and the
// engine's message box. Until each lands, its call here answers EFI_UNSUPPORTED (or nothing
// found), and the flow goes on as it would without that part.

#include "platform/uefi/types.h"

// The boot options, their launch and the Key#### hot keys.
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/hot_keys.h"
#include "engine/core/boot/launch.h"

// The legacy device groups and the BBS priorities of legacy options.
#include "engine/core/legacy/bbs_priorities.h"
#include "engine/core/legacy/legacy_groups.h"

// What a launch needs of other parts: the drives' security before the boot, a health check of
// the boot device after a failed load, and the POST logo's graphics mode for the image.
void NotifyHddSecurityBeforeBoot();
EFI_STATUS CheckBootDeviceHealth(const EFI_DEVICE_PATH_PROTOCOL* devicePath);
EFI_STATUS RestorePostGraphicsMode();

// The front end readies the screen for a boot menu; it puts its function here when it starts.
EFI_STATUS PrepareSetupScreen();
extern EFI_STATUS (*gFrontEndPrepareSetupScreen)();

// The engine's message boxes with one "Ok" button: with engine strings, and with given text
// (engine/core/boot/boot_messages.cpp).
EFI_STATUS ShowEngineStringMessage(UINT16 titleId, UINT16 textId);
EFI_STATUS ShowOneButtonMessage(const CHAR16* title, const CHAR16* text);

// Pictures on the graphics screen.
EFI_STATUS DrawPostImage(const void* image, UINTN size, UINTN x, UINTN y, UINTN* height);
EFI_STATUS SaveGraphicsScreen(void** copy);
EFI_STATUS RestoreGraphicsScreen(void* copy);
void FreeGraphicsScreen(void* copy);
EFI_STATUS ShowHotKeyImage();

// Passwords: bit 0 the user password, bit 1 the administrator password.
inline constexpr UINT32 kUserPasswordInstalled = 0x1;
inline constexpr UINT32 kAdminPasswordInstalled = 0x2;
UINT32 GetInstalledPasswords();

// The engine's message box with an engine string and the default buttons, drawn at once.
EFI_STATUS ShowBootFlowMessage(UINT16 stringId);
void CloseBootFlowMessage();
