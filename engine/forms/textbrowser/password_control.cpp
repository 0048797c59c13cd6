#include "engine/forms/textbrowser/password_control.h"

#include <string.h>

#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/save.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/security/hdd_security.h"
#include "engine/forms/security/password.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textbrowser/edit_controls.h"
#include "engine/forms/textbrowser/page_history.h"
#include "engine/forms/textui/message_box.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"
#include "platform/base/owners.h"
#include "string_ids.h"

namespace {

bool IsCaseBlindSlot(UINT32 slot) { return slot == slot::kPasswords || slot == slot::kDriveSecurity; }
bool IsDrive(const CONTROL& control) { return control.Record.VariableSlot == slot::kDriveSecurity; }

UINT8 MaximumSize(const CONTROL& control) { return static_cast<UINT8>(GetIfrMaximum(control.Statement())); }
UINT8 MinimumSize(const CONTROL& control) { return static_cast<UINT8>(GetIfrMinimum(control.Statement())); }

void Tell(MessageBoxRow row, UINT8 style) { static_cast<void>(RunMessageBox(MessageBoxDescriptor(row), style)); }

// A drive answers for itself whether it has a password, and checks the current one by being
// unlocked with it; every other control compares with what it stores.
bool HasPassword(const CONTROL& control) {
  if (IsDrive(control)) return !EFI_ERROR(CheckHddPasswordControl(control.Statement(), nullptr, FALSE));
  return IsPasswordControlSet(&control.Record);
}

bool CurrentPasswordMatches(const CONTROL& control, CHAR16* text) {
  if (IsDrive(control)) return !EFI_ERROR(CheckHddPasswordControl(control.Statement(), text, TRUE));
  return ConfirmPasswordAgainstStore(control, text);
}

// The three texts of the dialog, wiped on every way out.
struct DialogTexts {
  CHAR16* current = nullptr;
  CHAR16* fresh = nullptr;
  CHAR16* confirmation = nullptr;
  ~DialogTexts() {
    ZeroAndFreeString(&current);
    ZeroAndFreeString(&fresh);
    ZeroAndFreeString(&confirmation);
  }
};

}  // namespace

EFI_STATUS PASSWORD_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(CONTROL::Initialize(record));
  const ControlScheme colors;
  FocusedBackground = colors.At(scheme::kFocusedBackground);
  FocusedForeground = colors.At(scheme::kFocusedForeground);
  Background = colors.At(scheme::kNormalBackground);
  Foreground = colors.At(scheme::kNormalForeground);
  Record.HelpStringId = GetIfrHelpToken(Statement());
  return EFI_SUCCESS;
}

EFI_STATUS PASSWORD_CONTROL::Draw() {
  const UINT8 state = State();
  UINT8 foreground = Foreground;
  if (state == CONTROL_STATE_GREYED) {
    foreground = kGreyForeground;
  } else if (state != CONTROL_STATE_SHOWN) {
    return EFI_UNSUPPORTED;
  }
  PoolPtr<CHAR16> prompt(ReadPrompt());
  if (!prompt) return EFI_OUT_OF_RESOURCES;
  const UINT8 attribute =
      Focused ? static_cast<UINT8>(FocusedForeground | FocusedBackground) : static_cast<UINT8>(foreground | Background);
  DrawPrompt(prompt.Get(), Width, attribute);
  MarkScreenRowsDirty(Row, Row);
  return state == CONTROL_STATE_GREYED ? kDrawnGreyed : EFI_SUCCESS;
}

EFI_STATUS PASSWORD_CONTROL::GetControlHeight(UINT16 areaWidth, UINT16* height) {
  PoolPtr<CHAR16> prompt(ReadPrompt());
  if (!prompt) return EFI_OUT_OF_RESOURCES;
  *height = WrappedLineCount(prompt.Get(), areaWidth > 2 ? areaWidth - 2 : 1);
  return EFI_SUCCESS;
}

EFI_STATUS PASSWORD_CONTROL::HandleAction(ACTION_EVENT& action) {
  if (action.Kind == ActionKind::Key && action.Code() == ActionSelect) return ChangePasswordDialog(*this);
  if (action.Kind == ActionKind::Pointer && Contains(action.Payload.Pointer) && action.Code() == ActionSelect) {
    return ChangePasswordDialog(*this);
  }
  return EFI_UNSUPPORTED;
}

BOOLEAN ConfirmPasswordAgainstStore(const CONTROL& control, const CHAR16* text) {
  const UINTN m = MaximumSize(control);
  const UINTN bytes = 2 * m;
  PoolPtr<CHAR16> stored(PoolAllocZeroArray<CHAR16>(m + 1));
  PoolPtr<CHAR16> typed(PoolAllocZeroArray<CHAR16>(m + 1));
  if (!stored || !typed) return FALSE;
  IgnoreStatus(
      ReadCachedValue(control.Record.VariableSlot, GetIfrVarOffset(control.Statement()), bytes, stored.Get(), FALSE));
  const UINTN length = text != nullptr ? StringLength(text) : 0;
  memcpy(typed.Get(), text, (length < m ? length : m) * sizeof(CHAR16));
  if (IsCaseBlindSlot(control.Record.VariableSlot)) UpcaseStringN(typed.Get(), m);
  if (IsEncodedPasswordControl(&control.Record)) EncodePasswordHook(typed.Get(), bytes);
  const bool same = MemCompare(stored.Get(), typed.Get(), bytes) == 0;
  WipeMemory(stored.Get(), bytes);
  WipeMemory(typed.Get(), bytes);
  return same ? TRUE : FALSE;
}

EFI_STATUS PasswordEntryPopup(const CONTROL& control, UINT16 promptId, CHAR16** text) {
  bool entered = false;
  RETURN_IF_ERROR(RunEntryPopup(control.Record, promptId, text, GetIfrStorageWidth(control.Statement()), 1, &entered));
  if (!entered) return EFI_UNSUPPORTED;
  if (*text == nullptr) return EFI_OUT_OF_RESOURCES;
  return EFI_SUCCESS;
}

EFI_STATUS ChangePasswordDialog(PASSWORD_CONTROL& control) {
  DialogTexts texts;
  const UINT32 slot = control.Record.VariableSlot;
  const bool caseBlind = IsCaseBlindSlot(slot);
  const bool set = HasPassword(control);

  if (set) {
    if (EFI_ERROR(PasswordEntryPopup(control, Str::EnterCurrentPassword, &texts.current))) return EFI_SUCCESS;
    if (!CurrentPasswordMatches(control, texts.current)) {
      Tell(MessageBoxRow::InvalidPassword, button_set::kOk);
      return EFI_SUCCESS;
    }
  }
  UINTN length = 0;
  for (;;) {
    if (EFI_ERROR(PasswordEntryPopup(control, Str::CreateNewPassword, &texts.fresh))) return EFI_SUCCESS;
    length = StringLength(texts.fresh);
    if (length != 0 && caseBlind) UpcaseStringN(texts.fresh, length);
    if (length != 0 || slot == slot::kDriveSecurity || !set) break;
    if (RunMessageBox(MessageBoxDescriptor(MessageBoxRow::ClearOldPassword), button_set::kYesNo) == kMessageBoxYes) {
      texts.confirmation = DuplicateString(u"");
      if (texts.confirmation == nullptr) return EFI_SUCCESS;
      break;
    }
    ZeroAndFreeString(&texts.fresh);
  }
  if (texts.confirmation == nullptr) {
    if (length != 0 && (length < MinimumSize(control) || length > MaximumSize(control))) {
      Tell(MessageBoxRow::InvalidInputRange, button_set::kOk);
      return EFI_SUCCESS;
    }
    if (length == 0 && slot != slot::kDriveSecurity) {
      Tell(MessageBoxRow::InvalidPassword, button_set::kOk);
      return EFI_SUCCESS;
    }
    if (EFI_ERROR(PasswordEntryPopup(control, Str::ConfirmNewPassword, &texts.confirmation))) return EFI_SUCCESS;
    const UINTN confirmed = StringLength(texts.confirmation);
    if (confirmed != 0 && caseBlind) UpcaseStringN(texts.confirmation, confirmed);
  }
  if (CompareString(texts.fresh, texts.confirmation) != 0) {
    Tell(MessageBoxRow::InvalidPassword, button_set::kOk);
    return EFI_SUCCESS;
  }

  auto* change = control.HasCallbackAndCookie() ? static_cast<PASSWORD_CHANGE*>(control.OwnerRecord()) : nullptr;
  if (change != nullptr && change->Header.Kind == kCallbackDataPassword) {
    change->VariableSlot = slot;
    change->StorageOffset = GetIfrVarOffset(control.Statement());
    change->StorageWidth = 2u * MaximumSize(control);
    change->Text = texts.fresh;
    SavePreviousPassword(&control.Record, texts.fresh);
    SavePreviousValue(&control.Record);
    control.NotifyOwner();
    change->Text = nullptr;
    RefreshHddSecurityState();
  }
  if (control.Interactive()) {
    IgnoreStatus(InvokeQuestionCallback(&control.Record, control.Record.QuestionId, 0, CALLBACK_KIND_CHANGING));
    CONTROL* found =
        FindControlInCurrentPage(0, CONTROL_TYPE_PASSWORD, control.Record.Handle, control.Record.QuestionId);
    if (found != nullptr) found->Editing = 0;
  } else {
    control.Editing = 0;
  }
  return EFI_SUCCESS;
}
