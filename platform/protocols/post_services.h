#pragma once
// POST_SERVICES_PROTOCOL: the setup driver's interface for the rest of the firmware at power-on:
// the power-on flow itself, POST messages, the logo screen's text, message, information,
// progress and text boxes, a popup menu, the POST progress bar, the text cursor and attribute,
// and the POST status. The table lives in the setup driver's writable data for its life, and
// interactive setup puts its own functions into five slots while it runs: callers always call
// through the table, never through a copied pointer.
// A platform may install POST_UI_OVERRIDE_PROTOCOL to take over every user-interface slot.

#include <stddef.h>

#include "platform/uefi/hii.h"
#include "platform/uefi/system_table.h"
#include "platform/uefi/types.h"

// A key as the extended message box and the progress box take and report it: the first eight
// bytes of a KEY_CODE_DATA.
struct KEY_ENTRY {
  UINT16 ScanCode;
  CHAR16 Character;
  UINT32 ShiftState;
};
static_assert(sizeof(KEY_ENTRY) == 8);

// What a text box field accepts.
enum class TextBoxInput : UINT8 { Digits = 1, Letters = 2, LettersAndDigits = 3, AskCaller = 4 };

struct TEXT_BOX_ITEM {
  EFI_STRING_ID LabelStringId;  // in the caller's package
  UINT8 MaximumLength;          // 0 is refused
  UINT8 InputKind;              // TextBoxInput; any other value takes every character
  UINT8 Masked;                 // non-zero shows '*'
  UINT8 Reserved[3];
  // Initial text in, entered text out: room for MaximumLength + 1 characters.
  CHAR16* Text;
};
static_assert(sizeof(TEXT_BOX_ITEM) == 16);
static_assert(offsetof(TEXT_BOX_ITEM, Text) == 8);

// TRUE accepts the character for the field.
using TextBoxValidator = BOOLEAN(EFIAPI*)(UINT64 fieldIndex, UINT64 character, const CHAR16* text);

// The type flag that clears the text screen before an extended box.
inline constexpr UINT32 kMessageBoxClearScreen = 0x1000;

// The progress box's actions.
namespace progress_box {
inline constexpr UINTN kOpen = 1;
inline constexpr UINTN kUpdate = 2;
inline constexpr UINTN kClose = 3;
}  // namespace progress_box

enum class MenuItemKind : UINT8 { Normal = 0, Disabled = 1, HiddenReported = 2, HiddenOwnerKey = 3 };

// One item of the POST popup menu service, as callers pass it.
struct POPUP_MENU_ITEM {
  // 0 draws a separator line.
  UINT16 StringId;
  UINT16 Reserved2;
  UINT16 ScanCode;
  CHAR16 Character;
  UINT32 ShiftState;
  UINT32 Reserved12;
  void(EFIAPI* Callback)(void* context, void* menu, UINT16* selection, UINT64 value);
  void* Context;
  MenuItemKind Kind;
  UINT8 Reserved33[7];

  bool HasHotKey() const { return ScanCode != 0 || Character != 0 || ShiftState != 0; }
};
static_assert(sizeof(POPUP_MENU_ITEM) == 40);
static_assert(offsetof(POPUP_MENU_ITEM, ScanCode) == 4 && offsetof(POPUP_MENU_ITEM, ShiftState) == 8 &&
              offsetof(POPUP_MENU_ITEM, Callback) == 16 && offsetof(POPUP_MENU_ITEM, Context) == 24 &&
              offsetof(POPUP_MENU_ITEM, Kind) == 32);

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
