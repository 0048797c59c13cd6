#pragma once
// One-line controls of the controls area: the engine's own command items (the root page's
// lines), IFR ACTION questions, RESET_BUTTONs and TEXT statements (a prompt and a value, never
// focused).

#include "engine/forms/textbrowser/browser_control.h"

// The record that stands as a command item's opcode.
struct COMMAND_ITEM_RECORD {
  UINT16 Reserved0;
  UINT16 PromptStringId;
  UINT16 HelpStringId;
  UINT16 Reserved6;
};
static_assert(sizeof(COMMAND_ITEM_RECORD) == 8);

// The line shared by command items, actions and reset buttons.
class BUTTON_LINE_CONTROL : public BROWSER_CONTROL {
 public:
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  // The prompt wrapped to the area's width less two columns.
  EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height) override;

  UINT8 FocusedForeground = 0;
  UINT8 FocusedBackground = 0;

 protected:
  virtual CHAR16* LineText() const = 0;
  // What a line without a prompt shows: a blank, or nothing.
  virtual bool BlankWhenMissing() const { return true; }
};

class COMMAND_ITEM_CONTROL : public BUTTON_LINE_CONTROL {
 public:
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;

 protected:
  CHAR16* LineText() const override;

 private:
  // A command item's record stands where a question's opcode would.
  const COMMAND_ITEM_RECORD* Item() const { return reinterpret_cast<const COMMAND_ITEM_RECORD*>(Statement()); }
};

class ACTION_CONTROL : public BUTTON_LINE_CONTROL {
 public:
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;

  UINT8 RefreshCountdown = 0;

 protected:
  CHAR16* LineText() const override { return ReadPrompt(); }
};

class RESET_BUTTON_CONTROL : public BUTTON_LINE_CONTROL {
 public:
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;

 protected:
  CHAR16* LineText() const override { return ReadPrompt(); }
  bool BlankWhenMissing() const override { return false; }
};

class TEXT_CONTROL : public BROWSER_CONTROL {
 public:
  ~TEXT_CONTROL() override;
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS SetFocus(BOOLEAN) override { return EFI_UNSUPPORTED; }
  EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height) override;
  // Each given text replaces the owned one; NULL keeps it.
  EFI_STATUS SetTexts(const CHAR16* prompt, const CHAR16* value);

  CHAR16* Prompt = nullptr;
  CHAR16* Value = nullptr;
  UINT8 RefreshCountdown = 0;

 private:
  // Reads both strings again; EFI_OUT_OF_RESOURCES without a prompt.
  EFI_STATUS ReadTexts();
};
