#pragma once
// The engine's text entry box: a popup window with a prompt and a blank field for a string or
// a password, driven by a STRING or PASSWORD statement (prompt and maximum size). Enter and Esc
// report the text to the owner; Esc first puts back the text as it was before the edit.
// In mask mode only printable ASCII is taken, it is shown as '*', and every copy of the text
// is zeroed before its buffer is freed.

#include "engine/forms/textui/popup_window.h"

class POPUP_EDIT : public POPUP_WINDOW {
 public:
  ~POPUP_EDIT() override;
  // Call SetText first (a text must exist, possibly empty), then SetMaskMode.
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS SetFocus(BOOLEAN focused) override { return StoreFocus(focused); }
  // Also rebuilds the blank line that clears the field; EFI_OUT_OF_RESOURCES when it cannot
  // (the dimensions are set all the same).
  EFI_STATUS SetDimensions(UINT16 width, UINT16 height) override;
  EFI_STATUS SetMaskMode(UINT8 mode);
  // NULL is an empty text.
  EFI_STATUS SetText(const CHAR16* text);

  // Takes a key's character as typing does; FALSE when the key is refused.
  bool TypeCharacter(CHAR16 character);
  const CHAR16* Text() const { return text_; }
  UINT16 MaximumLength() const { return maximum_; }
  UINT8 MaskMode() const { return maskMode_; }
  CHAR16 MaskCharacter() const { return maskCharacter_; }
  // Where the console cursor belongs after the last draw.
  UINTN CursorColumn() const { return cursorColumn_; }
  UINTN CursorRow() const { return cursorRow_; }

 private:
  void NoteFirstChange();
  void FillEditResult(void* cookie) const;
  bool Accepts(CHAR16 character) const;
  void Reject();

  SCREEN_BUFFER* savedScreen_ = nullptr;
  UINT8 maskMode_ = 0;
  CHAR16 maskCharacter_ = 0;
  CHAR16* blankLine_ = nullptr;
  UINT16 maximum_ = 0;
  // Room for maximum_ + 1 characters each once initialised.
  CHAR16* text_ = nullptr;
  CHAR16* savedText_ = nullptr;
  UINTN textCapacity_ = 0;
  UINTN cursorColumn_ = 0;
  UINTN cursorRow_ = 0;
};

// The physical keys (UEFI EFI_KEY values) of the lock keys, which type nothing.
inline constexpr UINT32 kCapsLockKey = 31;
inline constexpr UINT32 kNumLockKey = 85;
inline constexpr UINT32 kScrollLockKey = 103;
