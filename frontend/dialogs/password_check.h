#pragma once
// The setup password dialog's check: the current, new and confirmed passwords typed against
// what the control holds, and the outcome that decides what the dialog says next.

#include "platform/uefi/types.h"

enum class PasswordCheckResult : UINT8 {
  Stored = 1,          // the new password (or the cleared one) is in place
  AskClear = 2,        // the current one was right and nothing new was typed: clear it?
  Invalid = 3,         // lengths, a mismatch, a missing current password, or a refused store
  InvalidCurrent = 4,  // the current password is wrong
};

// What a password lives in: the engine's value cache, or a drive.
class CPasswordTarget {
 public:
  // The stored value over the storage width (zeros for none).
  virtual EFI_STATUS ReadStored(UINT8* buffer, UINTN width) = 0;
  // The typed text as it is kept: encoded in place when the control keeps it so.
  virtual void Encode(CHAR16* text, UINTN width) = 0;
  virtual bool IsDrive() const = 0;
  // Sends the current password to the drive.
  virtual EFI_STATUS UnlockDrive(const CHAR16* text) = 0;
  // Stores the new password (an empty text clears it).
  virtual EFI_STATUS Store(const CHAR16* text, UINTN length) = 0;

 protected:
  ~CPasswordTarget() = default;
};

struct PASSWORD_LIMITS {
  UINTN minChars;
  UINTN maxChars;
  UINTN widthBytes;  // the question's storage width
  bool upcase;       // the setup and drive passwords are compared in upper case
};

// The three texts are the dialog's own buffers of at least `maxChars` + 1 characters; they
// are upper-cased in place when the limits ask for it. `installed`: the control holds a
// password, so the current one must be given.
PasswordCheckResult CheckPasswordInput(CPasswordTarget& target, const PASSWORD_LIMITS& limits, bool installed,
                                       CHAR16* current, CHAR16* newText, CHAR16* confirm);

// A UTF-16 buffer that is zeroed before it is freed.
class CWipedText {
 public:
  explicit CWipedText(UINTN chars);
  CWipedText(const CWipedText&) = delete;
  CWipedText& operator=(const CWipedText&) = delete;
  ~CWipedText();
  CHAR16* Get() const { return text_; }
  UINTN Chars() const { return chars_; }

 private:
  CHAR16* text_ = nullptr;
  UINTN chars_ = 0;
};
