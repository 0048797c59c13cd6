#include "frontend/dialogs/password_target.h"

#include <string.h>

#include "engine/core/util/strings.h"

#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/security/hdd_security.h"
#include "engine/forms/security/password.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"

CEnginePasswordTarget::CEnginePasswordTarget(const CONTROL_RECORD* control)
    : control_(control),
      offset_(GetIfrVarOffset(control->OpcodeBytes())),
      width_(GetIfrStorageWidth(control->OpcodeBytes())) {}

PASSWORD_LIMITS CEnginePasswordTarget::Limits() const {
  const UINT8* op = control_->OpcodeBytes();
  const bool upcase = control_->VariableSlot == slot::kPasswords || control_->VariableSlot == slot::kDriveSecurity;
  return {static_cast<UINTN>(GetIfrMinimum(op)), static_cast<UINTN>(GetIfrMaximum(op)), width_, upcase};
}

EFI_STATUS CEnginePasswordTarget::ReadStored(UINT8* buffer, UINTN width) {
  memset(buffer, 0, width);
  return ReadCachedValue(control_->VariableSlot, offset_, width < width_ ? width : width_, buffer, FALSE);
}

bool CEnginePasswordTarget::HasStoredPassword() {
  // A drive answers for itself whether its password can be checked.
  if (IsDrive()) return !EFI_ERROR(CheckHddPasswordControl(control_->OpcodeBytes(), nullptr, FALSE));
  CWipedText stored(width_ / sizeof(CHAR16) + 1);
  if (stored.Get() == nullptr || width_ < sizeof(CHAR16)) return false;
  if (EFI_ERROR(ReadStored(reinterpret_cast<UINT8*>(stored.Get()), width_))) return false;
  return stored.Get()[0] != 0;
}

void CEnginePasswordTarget::Encode(CHAR16* text, UINTN width) {
  if (!IsEncodedPasswordControl(control_) || text[0] == 0) return;
  EncodePasswordHook(text, width);
}

bool CEnginePasswordTarget::IsDrive() const { return control_->VariableSlot == slot::kDriveSecurity; }

EFI_STATUS CEnginePasswordTarget::UnlockDrive(const CHAR16* text) {
  CWipedText copy(StringLength(text) + 1);
  if (copy.Get() == nullptr) return EFI_OUT_OF_RESOURCES;
  memcpy(copy.Get(), text, StringLength(text) * sizeof(CHAR16));
  return CheckHddPasswordControl(control_->OpcodeBytes(), copy.Get(), TRUE);
}

EFI_STATUS CEnginePasswordTarget::Store(const CHAR16* text, UINTN length) {
  if (length * sizeof(CHAR16) > width_) return EFI_BAD_BUFFER_SIZE;
  SavePreviousPassword(control_, text);
  SavePreviousValue(control_);
  CWipedText value(width_ / sizeof(CHAR16) + 1);
  if (value.Get() == nullptr) return EFI_OUT_OF_RESOURCES;
  memcpy(value.Get(), text, length * sizeof(CHAR16));
  // A drive password goes to the drive; every other control answers unsupported there.
  EFI_STATUS status = SetHddPasswordFromControl(control_, value.Get());
  if (!IsDrive() && status == EFI_UNSUPPORTED) {
    Encode(value.Get(), width_);
    status = WriteCachedValue(control_->VariableSlot, offset_, width_, value.Get());
  }
  // The drive may have taken the change, or part of it: the pages show what it reports now.
  RefreshHddSecurityState();
  RETURN_IF_ERROR(status);
  if ((control_->Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
    IgnoreStatus(InvokeQuestionCallback(control_, control_->QuestionId, 0, CALLBACK_KIND_CHANGING));
  }
  return EFI_SUCCESS;
}
