#pragma once
// The engine's POST_SERVICES_PROTOCOL table and its use of a platform's override. Every
// user-interface slot first offers the call to a platform's POST_UI_OVERRIDE_PROTOCOL.

#include "engine/core/text/popup_menu.h"
#include "engine/core/text/post_boxes.h"
#include "platform/protocols/post_services.h"
#include "platform/uefi/system_table.h"
#include "platform/uefi/types.h"

extern POST_SERVICES_PROTOCOL gPostServices;
extern POST_UI_OVERRIDE_PROTOCOL* gUiOverride;
extern POST_FLAG_BLOCK gPostFlagBlock;

// Finds the override (once found, kept), hands it the engine's state and starts it; success
// or a warning means that the caller forwards to it.
EFI_STATUS ConnectUiOverride();

EFI_STATUS EFIAPI DrawLogoScreenText(const CHAR16* text, UINTN x, UINTN y, UINTN placement, UINT32 foreground,
                                     UINT32 background);
