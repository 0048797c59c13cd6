#pragma once
// What the power-on flow and the launch call in other layers: the boot options and their
// launch, the legacy boot, the drives' security, the engine's message boxes and the front
// end's screen. The front end's call answers EFI_UNSUPPORTED from post_calls.cpp while no
// front end is linked, and the flow goes on as it would without one.

#include "platform/uefi/types.h"

// The boot options, their launch and the Key#### hot keys.
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/hot_keys.h"
#include "engine/core/boot/launch.h"

// The legacy device groups and the BBS priorities of legacy options.
#include "engine/core/legacy/bbs_priorities.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/post/post_graphics.h"

// What a launch needs of other layers: the drives' security before the boot and a health check
// of the boot device after a failed load. The POST logo's graphics mode for the image is in
// post_graphics.h.
void NotifyHddSecurityBeforeBoot();
EFI_STATUS CheckBootDeviceHealth(const EFI_DEVICE_PATH_PROTOCOL* devicePath);

// The front end readies the screen for a boot menu; it puts its function here when it starts.
EFI_STATUS PrepareSetupScreen();
extern EFI_STATUS (*gFrontEndPrepareSetupScreen)();

// The engine's message boxes with one "Ok" button: with engine strings, and with given text
// (engine/core/boot/boot_messages.cpp).
EFI_STATUS ShowEngineStringMessage(UINT16 titleId, UINT16 textId);
// The second goes through the POST services' message box; EFI_NOT_FOUND without them.
EFI_STATUS ShowOneButtonMessage(const CHAR16* title, const CHAR16* text);

// The engine's message box with an engine string and the default buttons, drawn at once.
EFI_STATUS ShowBootFlowMessage(UINT16 stringId);
void CloseBootFlowMessage();
