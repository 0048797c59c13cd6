#pragma once
// POST_SERVICES_PROTOCOL: the engine's interface for the rest of the firmware at power-on.
// The table lives in writable data for the driver's life: interactive setup puts its own
// functions into five slots and restores them, so callers always call through the table.
// Every user-interface slot first offers the call to a platform's POST_UI_OVERRIDE_PROTOCOL.

#include "engine/core/text/popup_menu.h"
#include "engine/core/text/post_boxes.h"
#include "platform/uefi/system_table.h"
#include "platform/uefi/types.h"

struct POST_SERVICES_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x8A91B1E1, 0x56C7, 0x4ADC, {0xAB, 0xEB, 0x1C, 0x2C, 0xA1, 0x72, 0x9E, 0xFF}};

  EFI_STATUS(EFIAPI* RunPostAndBoot)();
  EFI_STATUS(EFIAPI* PrintPostMessage)(const CHAR16* text);
  EFI_STATUS(EFIAPI* PrintPostString)(const CHAR16* text, UINTN mode);
  EFI_STATUS(EFIAPI* DrawLogoScreenText)
  (const CHAR16* text, UINTN x, UINTN y, UINTN placement, UINT32 foreground, UINT32 background);
  EFI_STATUS(EFIAPI* ShowMessageBox)(const CHAR16* title, const CHAR16* message, UINT32 boxType, UINT8* selection);
  EFI_STATUS(EFIAPI* LeaveLogoScreen)();
  EFI_STATUS(EFIAPI* SetPostCursor)(UINTN column, UINTN row);
  EFI_STATUS(EFIAPI* GetPostCursor)(UINTN* column, UINTN* row);
  EFI_STATUS(EFIAPI* InitProgressBar)(UINTN x, UINTN y, UINTN width, UINTN height, UINTN steps);
  EFI_STATUS(EFIAPI* StepProgressBar)();
  UINT32(EFIAPI* GetPostStatus)();
  EFI_STATUS(EFIAPI* ShowInfoBox)(const CHAR16* title, const CHAR16* message, UINTN seconds, EFI_EVENT* event);
  EFI_STATUS(EFIAPI* SetPostTextAttribute)(UINTN attribute);
  EFI_STATUS(EFIAPI* ShowPopupMenu)
  (EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, EFI_STRING_ID helpStringId, POPUP_MENU_ITEM* items,
   UINTN count, UINT16* selection);
  EFI_STATUS(EFIAPI* ShowMessageBoxEx)
  (const CHAR16* title, const CHAR16* message, const CHAR16* legend, UINT32 typeFlags, UINT8 style,
   const UINT16* buttons, UINTN buttonCount, const KEY_ENTRY* keys, UINTN keyCount, UINT8* selection, KEY_ENTRY* key);
  EFI_STATUS(EFIAPI* ShowProgressBox)
  (UINTN action, const CHAR16* title, const CHAR16* message, const CHAR16* thirdLine, UINTN percentage, void** box,
   KEY_ENTRY* key);
  EFI_STATUS(EFIAPI* GetPostTextAttribute)(UINT8* attribute);
  EFI_STATUS(EFIAPI* ShowTextBox)
  (EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, TEXT_BOX_ITEM* items, UINTN count, TextBoxValidator validate);
};
static_assert(sizeof(POST_SERVICES_PROTOCOL) == 18 * sizeof(void*));
static_assert(offsetof(POST_SERVICES_PROTOCOL, ShowTextBox) == 17 * sizeof(void*));

// A platform's replacement of the whole POST user interface; never installed by this system.
struct POST_UI_OVERRIDE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x113FD31A, 0xBE8B, 0x418B, {0xB0, 0x34, 0x7E, 0xAF, 0xE5, 0xC6, 0x0C, 0x99}};

  EFI_STATUS(EFIAPI* ShowMessageBox)(const CHAR16* title, const CHAR16* message, UINT32 boxType, UINT8* selection);
  EFI_STATUS(EFIAPI* InitProgressBar)(UINTN x, UINTN y, UINTN width, UINTN height, UINTN steps);
  EFI_STATUS(EFIAPI* StepProgressBar)();
  UINT32(EFIAPI* GetPostStatus)();
  EFI_STATUS(EFIAPI* ShowInfoBox)(const CHAR16* title, const CHAR16* message, UINTN seconds, EFI_EVENT* event);
  EFI_STATUS(EFIAPI* ShowPopupMenu)
  (EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, EFI_STRING_ID helpStringId, POPUP_MENU_ITEM* items,
   UINTN count, UINT16* selection);
  EFI_STATUS(EFIAPI* ShowMessageBoxEx)
  (const CHAR16* title, const CHAR16* message, const CHAR16* legend, UINT32 typeFlags, UINT8 style,
   const UINT16* buttons, UINTN buttonCount, const KEY_ENTRY* keys, UINTN keyCount, UINT8* selection, KEY_ENTRY* key);
  EFI_STATUS(EFIAPI* ShowProgressBox)
  (UINTN action, const CHAR16* title, const CHAR16* message, const CHAR16* thirdLine, UINTN percentage, void** box,
   KEY_ENTRY* key);
  EFI_STATUS(EFIAPI* ShowTextBox)
  (EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, TEXT_BOX_ITEM* items, UINTN count, TextBoxValidator validate);
  void* ReadMaskedEntry;
  void* DrawPromptBox;
  void* ShowPromptMessage;
  EFI_STATUS(EFIAPI* Start)(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable);
  void* NotUsed;
  EFI_STATUS(EFIAPI* SetData)(UINT32 id, UINT8 flag, void* first, void* second);
  UINT32(EFIAPI* PromptPassword)(UINTN mode, UINTN* attempts, UINTN reserved);
};
static_assert(offsetof(POST_UI_OVERRIDE_PROTOCOL, Start) == 12 * sizeof(void*));
static_assert(sizeof(POST_UI_OVERRIDE_PROTOCOL) == 16 * sizeof(void*));

// The four-byte block handed to the override: byte 2 mirrors gStayInSetup, byte 3 says that
// the override owns the POST status.
struct POST_FLAG_BLOCK {
  UINT8 Reserved[2];
  UINT8 StayInSetup;
  UINT8 OverrideOwnsStatus;
};
static_assert(sizeof(POST_FLAG_BLOCK) == 4);

extern POST_SERVICES_PROTOCOL gPostServices;
extern POST_UI_OVERRIDE_PROTOCOL* gUiOverride;
extern POST_FLAG_BLOCK gPostFlagBlock;

// Finds the override (once found, kept), hands it the engine's state and starts it; success
// or a warning means that the caller forwards to it.
EFI_STATUS ConnectUiOverride();

EFI_STATUS EFIAPI DrawLogoScreenText(const CHAR16* text, UINTN x, UINTN y, UINTN placement, UINT32 foreground,
                                     UINT32 background);
