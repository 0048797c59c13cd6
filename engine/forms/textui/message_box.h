#pragma once
// The engine's message box: a popup window with a wrapped text and a row of buttons or a
// progress bar, and RunMessageBox, which shows one of the engine's canned boxes modally and
// answers the chosen button. The graphical front end shows the same descriptors in its dialogs.

#include "engine/forms/textui/popup_window.h"
#include "engine/forms/textui/text_block.h"

// What a message box shows; it stands as the IFR opcode of the box's control record, and the
// front end reads the same records.
struct MESSAGE_BOX_DESCRIPTOR {
  UINT16 Zero;
  // 0 = no title; kNoTitleText = a title band with a single blank.
  UINT16 TitleStringId;
  // Where the text lives; all ones = the engine's own strings.
  UINT64 HiiHandle;
  UINT16 TextStringId;
};
static_assert(sizeof(MESSAGE_BOX_DESCRIPTOR) == 24);
static_assert(offsetof(MESSAGE_BOX_DESCRIPTOR, TitleStringId) == 2 &&
              offsetof(MESSAGE_BOX_DESCRIPTOR, HiiHandle) == 8 && offsetof(MESSAGE_BOX_DESCRIPTOR, TextStringId) == 16);

inline constexpr UINT16 kNoTitleText = 0xFFFF;

// The canned boxes, by name. The table counts from 0.
enum class MessageBoxRow : UINT8 {
  LoadPreviousValues = 0,
  LoadFailSafeDefaults,
  LoadOptimizedDefaults,
  SaveSetupValues,
  SaveAndExit,
  ExitWithoutSaving,
  SaveAndReset,
  ResetWithoutSaving,
  GeneralHelp,
  SaveUserDefaults,
  RestoreUserDefaults,
  InvalidPassword,
  ClearOldPassword,
  ClearOldShort,
  SecureBootShell,
  InvalidInputRange,
  ReservedBootOptionDelete,
  ReservedBootOptionName,
  SetBootOptionNameAndPath,
  SetDriverOptionNameAndPath,
  Count
};
extern const MESSAGE_BOX_DESCRIPTOR gMessageBoxDescriptors[static_cast<UINTN>(MessageBoxRow::Count)];
inline const MESSAGE_BOX_DESCRIPTOR* MessageBoxDescriptor(MessageBoxRow row) {
  return &gMessageBoxDescriptors[static_cast<UINTN>(row)];
}

// Button sets: the low four bits of a button style. The high four bits justify the text.
namespace button_set {
inline constexpr UINT8 kNone = 0;
inline constexpr UINT8 kOk = 1;
inline constexpr UINT8 kOkCancel = 2;
inline constexpr UINT8 kYesNo = 3;
inline constexpr UINT8 kOwn = 4;
inline constexpr UINT8 kProgress = 5;
}  // namespace button_set
inline constexpr UINT8 ButtonSetOf(UINT8 style) { return style & 0x0F; }
inline constexpr UINT8 kMaxOwnButtons = 4;

// The answers: the button's position, kMessageBoxEscape after Esc, kMessageBoxFailed when the
// box could not be made.
inline constexpr UINT8 kMessageBoxEscape = 1;
inline constexpr UINT8 kMessageBoxFailed = 255;

class MESSAGE_BOX : public POPUP_WINDOW {
 public:
  MESSAGE_BOX();
  ~MESSAGE_BOX() override;
  // The record's opcode is a MESSAGE_BOX_DESCRIPTOR. EFI_OUT_OF_RESOURCES without a body.
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS SetFocus(BOOLEAN focused) override { return StoreFocus(focused); }
  // A style with buttons makes the box two rows taller.
  EFI_STATUS SetButtonStyle(UINT8 style);
  // Takes a copy of the ids (at most kMaxOwnButtons) for button set 4.
  EFI_STATUS SetOwnButtons(const UINT16* ids, UINT16 count);
  // Replaces the text of the body by another string of the descriptor's package.
  void SetBodyText(UINT16 stringId);

  UINT8 ButtonStyle = 0;
  UINT8 SelectedButton = 0;
  // Owned: the line under a progress bar, or on the bottom border of a box without buttons.
  CHAR16* Footer = nullptr;
  // Chooses the colours; set by the POST boxes, 0 otherwise.
  UINT32 BoxType = 0;
  UINT64 Progress = 0;

 private:
  UINT8 ButtonCount() const;
  void DrawButtons();
  void DrawOwnButtons(UINTN buttonRow);
  void DrawProgress(UINTN buttonRow);
  void DrawFooter();

  TEXT_BLOCK* body_ = nullptr;
  UINT8 bodyStatement_[7] = {};
  SCREEN_BUFFER* savedScreen_ = nullptr;
  UINT16* ownButtons_ = nullptr;
  UINT16 ownButtonCount_ = 0;
};

// The attribute of a box type.
UINT8 MessageBoxColors(UINT32 boxType);

// The record in which MessageBoxResultCallback keeps the chosen button; 255 = none yet.
extern UINT8 gMessageBoxResult;
void MessageBoxResultCallback(OBJECT* container, OBJECT* box, void* cookie);

// Shows the box until a button is chosen or Esc pressed. The loop reads gCurrentActionEvent
// (none: kMessageBoxFailed); RunMessageBox makes one for itself when there is none.
UINT8 RunMessageBox(const MESSAGE_BOX_DESCRIPTOR* descriptor, UINT8 style);
UINT8 RunMessageBoxLoop(MESSAGE_BOX& box);
