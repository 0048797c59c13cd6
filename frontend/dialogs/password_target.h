#pragma once
// A password control of the engine as the password check sees it: its bytes in the value
// cache (encoded where the control keeps them so), or the selected drive for the drive
// security variable.

#include "engine/forms/tables/records.h"
#include "frontend/dialogs/password_check.h"

class CEnginePasswordTarget final : public CPasswordTarget {
 public:
  explicit CEnginePasswordTarget(const CONTROL_RECORD* control);

  EFI_STATUS ReadStored(UINT8* buffer, UINTN width) override;
  void Encode(CHAR16* text, UINTN width) override;
  bool IsDrive() const override;
  EFI_STATUS UnlockDrive(const CHAR16* text) override;
  EFI_STATUS Store(const CHAR16* text, UINTN length) override;

  // The check's limits: the question's sizes and the upper-casing of the password slots.
  PASSWORD_LIMITS Limits() const;
  // Whether the control holds a password now (its first character is not zero).
  bool HasStoredPassword();

 private:
  const CONTROL_RECORD* control_;
  UINTN offset_;
  UINTN width_;
};
