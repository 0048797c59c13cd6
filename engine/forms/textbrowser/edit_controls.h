#pragma once
// Questions that take typed values: a prompt with a field edited in place (the numeric
// question, shown in hexadecimal, unsigned or signed decimal, stepped with '+' and '-' and
// checked against its range), and the string question, which opens an entry box on Enter.

#include "engine/forms/textbrowser/browser_control.h"

class INLINE_EDIT_CONTROL : public BROWSER_CONTROL {
 public:
  ~INLINE_EDIT_CONTROL() override;
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS SetFocus(BOOLEAN focused) override;
  EFI_STATUS GetControlHeight(UINT16, UINT16*) override { return EFI_UNSUPPORTED; }

  CHAR16* Text = nullptr;
  CHAR16* SavedText = nullptr;
  UINT16 CellCount = 0;
  UINT16 VisibleCells = 0;
  UINT8 FocusedPromptForeground = 0;
  UINT8 PromptForeground = 0;
  UINT8 FocusedValueForeground = 0;
  UINT8 FocusedValueBackground = 0;
  UINT8 EditingValueForeground = 0;

 protected:
  EFI_STATUS HandleEditKey(const KEY_CODE_DATA& key);
  // Enter: the text goes to the owner and the entry ends.
  virtual void ReportText();
  void RestoreSavedText();
};

enum class NumericBase : UINT8 { Hexadecimal = 16, Unsigned = 10, Signed = 32 };

class NUMERIC_CONTROL : public INLINE_EDIT_CONTROL {
 public:
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  // A numeric entry takes the focus as a plain control does, not with the inline edit's rules.
  EFI_STATUS SetFocus(BOOLEAN focused) override {
    return BROWSER_CONTROL::SetFocus(focused);  // NOLINT(bugprone-parent-virtual-call)
  }
  EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height) override;

  NumericBase Base = NumericBase::Hexadecimal;
  UINT64 Minimum = 0;
  UINT64 Maximum = 0;
  UINT64 Value = 0;
  UINT64 Step = 0;
  UINT8 RefreshCountdown = 0;

  bool InRange(UINT64 value) const;
  void Format(UINT64 value);

 private:
  void LoadValue();
  UINTN ValueWidth() const;
  INT64 Signed(UINT64 value) const;
  bool StepValue(UINT64* value, bool up) const;
  EFI_STATUS HandleNumericKey(ACTION_EVENT& action);
  EFI_STATUS CommitEntry(ACTION_EVENT& action);
  bool ParseEntry(UINT64* value) const;
  bool BelongsToBase(CHAR16 character) const;
};

class STRING_CONTROL : public BROWSER_CONTROL {
 public:
  ~STRING_CONTROL() override;
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height) override;

  UINT8 FocusedForeground = 0;
  UINT8 FocusedBackground = 0;
  CHAR16* Value = nullptr;
  UINT16 MaxLength = 0;
  UINT16 VisibleLength = 0;
  UINT8 FocusedPromptForeground = 0;
  UINT8 PromptForeground = 0;
  UINT8 RefreshCountdown = 0;

 private:
  EFI_STATUS ReadStoredText();
  void PutBack(const CHAR16* backup, UINT16 maxLength);
};

// The shared end of an entry box: 255 while it runs, then 0 after Enter and 1 after Esc.
extern UINT8 gEntryPopupResult;
void EntryPopupDone(OBJECT* container, OBJECT* box, void* cookie);
// Runs an entry box for the statement with the prompt; *text becomes the entered text after
// Enter (a new buffer of storageWidth + 1 characters). *entered tells which key ended it.
EFI_STATUS RunEntryPopup(const CONTROL_RECORD& control, UINT16 promptId, CHAR16** text, UINTN storageWidth,
                         UINT8 maskMode, bool* entered);
