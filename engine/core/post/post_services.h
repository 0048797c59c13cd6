#pragma once
// POST_SERVICES_PROTOCOL: the engine's interface for the rest of the firmware at power-on.
// The table lives in writable data for the driver's life: interactive setup puts its own
// functions into five slots and restores them, so callers always call through the table.
// Every user-interface slot first offers the call to a platform's POST_UI_OVERRIDE_PROTOCOL.

#include "engine/core/text/popup_menu.h"
#include "engine/core/text/post_boxes.h"
#include "platform/uefi/system_table.h"
#include "platform/uefi/types.h"

// The user-interface entries that the POST services share with a platform's override, which
// is offered each call first and so takes the same arguments.
using POST_SHOW_MESSAGE_BOX = EFI_STATUS(EFIAPI*)(const CHAR16* title, const CHAR16* message, UINT32 boxType,
                                                  UINT8* selection);
using POST_INIT_PROGRESS_BAR = EFI_STATUS(EFIAPI*)(UINTN x, UINTN y, UINTN width, UINTN height, UINTN steps);
using POST_STEP_PROGRESS_BAR = EFI_STATUS(EFIAPI*)();
using POST_GET_STATUS = UINT32(EFIAPI*)();
using POST_SHOW_INFO_BOX = EFI_STATUS(EFIAPI*)(const CHAR16* title, const CHAR16* message, UINTN seconds,
                                               EFI_EVENT* event);
using POST_SHOW_POPUP_MENU = EFI_STATUS(EFIAPI*)(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId,
                                                 EFI_STRING_ID helpStringId, POPUP_MENU_ITEM* items, UINTN count,
                                                 UINT16* selection);
using POST_SHOW_MESSAGE_BOX_EX = EFI_STATUS(EFIAPI*)(const CHAR16* title, const CHAR16* message, const CHAR16* legend,
                                                     UINT32 typeFlags, UINT8 style, const UINT16* buttons,
                                                     UINTN buttonCount, const KEY_ENTRY* keys, UINTN keyCount,
                                                     UINT8* selection, KEY_ENTRY* key);
using POST_SHOW_PROGRESS_BOX = EFI_STATUS(EFIAPI*)(UINTN action, const CHAR16* title, const CHAR16* message,
                                                   const CHAR16* thirdLine, UINTN percentage, void** box,
                                                   KEY_ENTRY* key);
using POST_SHOW_TEXT_BOX = EFI_STATUS(EFIAPI*)(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId,
                                               TEXT_BOX_ITEM* items, UINTN count, TextBoxValidator validate);

struct POST_SERVICES_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x8A91B1E1, 0x56C7, 0x4ADC, {0xAB, 0xEB, 0x1C, 0x2C, 0xA1, 0x72, 0x9E, 0xFF}};

  EFI_STATUS(EFIAPI* RunPostAndBoot)();
  EFI_STATUS(EFIAPI* PrintPostMessage)(const CHAR16* text);
  EFI_STATUS(EFIAPI* PrintPostString)(const CHAR16* text, UINTN mode);
  EFI_STATUS(EFIAPI* DrawLogoScreenText)
  (const CHAR16* text, UINTN x, UINTN y, UINTN placement, UINT32 foreground, UINT32 background);
  POST_SHOW_MESSAGE_BOX ShowMessageBox;
  EFI_STATUS(EFIAPI* LeaveLogoScreen)();
  EFI_STATUS(EFIAPI* SetPostCursor)(UINTN column, UINTN row);
  EFI_STATUS(EFIAPI* GetPostCursor)(UINTN* column, UINTN* row);
  POST_INIT_PROGRESS_BAR InitProgressBar;
  POST_STEP_PROGRESS_BAR StepProgressBar;
  POST_GET_STATUS GetPostStatus;
  POST_SHOW_INFO_BOX ShowInfoBox;
  EFI_STATUS(EFIAPI* SetPostTextAttribute)(UINTN attribute);
  POST_SHOW_POPUP_MENU ShowPopupMenu;
  POST_SHOW_MESSAGE_BOX_EX ShowMessageBoxEx;
  POST_SHOW_PROGRESS_BOX ShowProgressBox;
  EFI_STATUS(EFIAPI* GetPostTextAttribute)(UINT8* attribute);
  POST_SHOW_TEXT_BOX ShowTextBox;
};
static_assert(sizeof(POST_SERVICES_PROTOCOL) == 18 * sizeof(void*));
static_assert(offsetof(POST_SERVICES_PROTOCOL, ShowTextBox) == 17 * sizeof(void*));

// A platform's replacement of the whole POST user interface; never installed by this system.
struct POST_UI_OVERRIDE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x113FD31A, 0xBE8B, 0x418B, {0xB0, 0x34, 0x7E, 0xAF, 0xE5, 0xC6, 0x0C, 0x99}};

  POST_SHOW_MESSAGE_BOX ShowMessageBox;
  POST_INIT_PROGRESS_BAR InitProgressBar;
  POST_STEP_PROGRESS_BAR StepProgressBar;
  POST_GET_STATUS GetPostStatus;
  POST_SHOW_INFO_BOX ShowInfoBox;
  POST_SHOW_POPUP_MENU ShowPopupMenu;
  POST_SHOW_MESSAGE_BOX_EX ShowMessageBoxEx;
  POST_SHOW_PROGRESS_BOX ShowProgressBox;
  POST_SHOW_TEXT_BOX ShowTextBox;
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
