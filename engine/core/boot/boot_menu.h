#pragma once
// The boot menu: one entry per UEFI boot option and one per device of a legacy option's group.
// The front end draws the menu; this is what it is built from and what a choice does: the
// boot-now list, entry names and disabled states, booting an entry, and booting the choice
// and then every other enabled entry.

#include "engine/core/boot/boot_options.h"
#include "platform/uefi/types.h"

struct BOOT_NOW_ENTRY {
  // Owned by the option record.
  const CHAR16* Name;
  UINT32 Number;
};

extern BOOT_NOW_ENTRY* gBootNowList;
extern UINTN gBootNowCount;
extern UINT16 gBootMenuChoice;

// A NULL interface of this GUID stands on a handle of its own while an entry chosen by number
// is launched.
inline constexpr EFI_GUID kBootMenuLaunchMarkerGuid = {
    0xC8AC3A9A, 0x3AEA, 0x4526, {0xA2, 0xA3, 0xB5, 0x7E, 0x7F, 0x68, 0xC3, 0x7E}};

enum class OrderCheck : UINT8 { Attributes, CachedOrder };

EFI_STATUS PrepareBootNowList();
void FreeBootNowList();
const CHAR16* GetBootMenuEntryName(UINTN n);
BOOLEAN IsBootMenuEntryDisabled(UINTN n, OrderCheck check);
BOOLEAN IsOptionDisabled(const BOOT_OPTION_RECORD& record, OrderCheck check);
BOOLEAN IsLegacyDeviceDisabled(const BOOT_OPTION_RECORD& record, UINTN deviceIndex, OrderCheck check);
EFI_STATUS BootMenuEntryByIndex(UINTN n);
// Default of the boot-menu selection hook.
void BootSelectedMenuEntry();

// The boot menu as the POST popup menu; the handler of the show-boot-menu hook. The choice
// goes to gBootMenuChoice, "Enter Setup" to gEnterSetup, and "BootFlow" is cleared.
EFI_STATUS ShowBootPopupMenu();
void ShowBootPopupMenuHook();
// The default of the show-boot-menu hook: the text "BBS MENU" in the engine's screen buffer.
// Names longer than 28 characters are cut to 25 and "..." in their own buffers.
void ShowTextBootMenu();
