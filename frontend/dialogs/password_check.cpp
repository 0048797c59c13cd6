#include "frontend/dialogs/password_check.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/forms/security/password.h"

namespace {

void Upcase(CHAR16* text) { UpcaseStringN(text, StringLength(text)); }

bool WithinLimits(UINTN length, const PASSWORD_LIMITS& limits) {
  return length >= limits.minChars && length <= limits.maxChars;
}

// The typed current password against the stored one, over the whole storage width.
bool MatchesStored(CPasswordTarget& target, const PASSWORD_LIMITS& limits, const CHAR16* current) {
  const UINTN width = limits.widthBytes;
  CWipedText stored(width / sizeof(CHAR16) + 1);
  CWipedText typed(width / sizeof(CHAR16) + 1);
  if (stored.Get() == nullptr || typed.Get() == nullptr) return false;
  if (EFI_ERROR(target.ReadStored(reinterpret_cast<UINT8*>(stored.Get()), width))) return false;
  const UINTN length = StringLength(current);
  if (length * sizeof(CHAR16) > width) return false;
  memcpy(typed.Get(), current, length * sizeof(CHAR16));
  target.Encode(typed.Get(), width);
  return MemCompare(stored.Get(), typed.Get(), width) == 0;
}

PasswordCheckResult StoreNew(CPasswordTarget& target, const CHAR16* text) {
  // A store that refuses the password must not be reported as done.
  return EFI_ERROR(target.Store(text, StringLength(text))) ? PasswordCheckResult::Invalid : PasswordCheckResult::Stored;
}

}  // namespace

PasswordCheckResult CheckPasswordInput(CPasswordTarget& target, const PASSWORD_LIMITS& limits, bool installed,
                                       CHAR16* current, CHAR16* newText, CHAR16* confirm) {
  if (limits.upcase) {
    Upcase(current);
    Upcase(newText);
    Upcase(confirm);
  }
  const UINTN newLength = StringLength(newText);
  const UINTN confirmLength = StringLength(confirm);
  const bool same = CompareString(newText, confirm) == 0;
  if (current[0] != 0) {
    const bool right =
        target.IsDrive() ? !EFI_ERROR(target.UnlockDrive(current)) : MatchesStored(target, limits, current);
    if (!right) return PasswordCheckResult::InvalidCurrent;
    if (newLength == 0 && confirmLength == 0 && !target.IsDrive()) return PasswordCheckResult::AskClear;
    if (!WithinLimits(newLength, limits) || !WithinLimits(confirmLength, limits) || !same) {
      return PasswordCheckResult::Invalid;
    }
    return StoreNew(target, newText);
  }
  if (installed || !WithinLimits(newLength, limits) || !WithinLimits(confirmLength, limits) || !same) {
    return PasswordCheckResult::Invalid;
  }
  return StoreNew(target, newText);
}

CWipedText::CWipedText(UINTN chars) : text_(PoolAllocZeroArray<CHAR16>(chars)), chars_(text_ != nullptr ? chars : 0) {}

CWipedText::~CWipedText() {
  if (text_ == nullptr) return;
  volatile CHAR16* wipe = text_;
  for (UINTN i = 0; i < chars_; ++i) wipe[i] = 0;
  IgnoreStatus(FreePoolAndClear(&text_));
}
