#pragma once
// DATE and TIME questions: "[Weekday MM/DD/YYYY]" and "[HH:MM:SS]", one field selected at a
// time, stepped with '+' and '-', typed as a rolling entry and written to the clock, the
// wake-up alarm or the question's variable.

#include "engine/forms/textbrowser/browser_control.h"

// Set once the graphical setup started: date and numeric controls stop drawing in text mode,
// and date, time and numeric controls take only what the graphical pages leave them.
extern BOOLEAN gDateTimeNumericPatched;
// The HOOK_SETUP_STARTING handler that sets it, for the rest of the driver's life.
void PatchDateTimeNumericClasses();

class DATE_TIME_CONTROL : public BROWSER_CONTROL {
 public:
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS SetFocus(BOOLEAN focused) override;
  EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height) override;

  UINT8 FocusedPromptForeground = 0;
  UINT8 PromptForeground = 0;
  UINT8 CurrentField = 0;
  UINT8 FieldForeground = 0;
  UINT8 FieldBackground = 0;
  UINT8 ValueForeground = 0;
  UINT8 RefreshCountdown = 0;

 protected:
  virtual bool IsDate() const = 0;
  virtual CHAR16* Pending() const = 0;
  virtual UINTN FieldDigits(UINT8 field) const = 0;
  virtual UINT16 FieldValue(const EFI_TIME& time, UINT8 field) const = 0;
  virtual void SetField(EFI_TIME* time, UINT8 field, UINT16 value) const = 0;
  virtual void StepUp() = 0;
  virtual void StepDown() = 0;
  // The control's value as it is now (the time control keeps its own copy).
  virtual EFI_STATUS ReadValue(EFI_TIME* time) = 0;

  EFI_STATUS HandleKey(ACTION_EVENT& action);
  void Commit();
  void ShowPending(UINT16 value);
  void TypeDigit(CHAR16 digit);
  EFI_STATUS DrawPromptPart(UINT8* foreground, bool* greyed);
  UINT8 FieldAttribute(UINT8 field, UINT8 foreground) const;
  bool OnRow(const POINTER_ACTION& pointer) const { return pointer.Row == Row; }
};

class TIME_CONTROL : public DATE_TIME_CONTROL {
 public:
  EFI_STATUS Draw() override;

  EFI_TIME Time{};

 protected:
  bool IsDate() const override { return false; }
  CHAR16* Pending() const override;
  UINTN FieldDigits(UINT8) const override { return 2; }
  UINT16 FieldValue(const EFI_TIME& time, UINT8 field) const override;
  void SetField(EFI_TIME* time, UINT8 field, UINT16 value) const override;
  void StepUp() override;
  void StepDown() override;
  EFI_STATUS ReadValue(EFI_TIME* time) override;
};

class DATE_CONTROL : public DATE_TIME_CONTROL {
 public:
  EFI_STATUS Draw() override;

 protected:
  bool IsDate() const override { return true; }
  CHAR16* Pending() const override;
  UINTN FieldDigits(UINT8 field) const override { return field == 2 ? 4 : 2; }
  UINT16 FieldValue(const EFI_TIME& time, UINT8 field) const override;
  void SetField(EFI_TIME* time, UINT8 field, UINT16 value) const override;
  void StepUp() override;
  void StepDown() override;
  EFI_STATUS ReadValue(EFI_TIME* time) override;

 private:
  void WriteWithFallback(EFI_TIME* time, bool up);
};
