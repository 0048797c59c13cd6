#pragma once
// The PASSWORD question of the controls area: it shows its prompt, and Enter runs the
// change-password dialog (current password, new one, confirmation), which hands an accepted
// text to the owner.

#include "engine/forms/textbrowser/browser_control.h"

class PASSWORD_CONTROL : public BROWSER_CONTROL {
 public:
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height) override;

  UINT8 FocusedForeground = 0;
  UINT8 FocusedBackground = 0;
};

// Always success: every outcome is told to the user.
EFI_STATUS ChangePasswordDialog(PASSWORD_CONTROL& control);
// Whether the typed text is the password the control stores.
BOOLEAN ConfirmPasswordAgainstStore(const CONTROL& control, const CHAR16* text);
// Success with a new *text after Enter, EFI_UNSUPPORTED after Esc, or the box's failure.
EFI_STATUS PasswordEntryPopup(const CONTROL& control, UINT16 promptId, CHAR16** text);
