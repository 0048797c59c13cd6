#pragma once
// The board's console control. Installed last of the consoles: its arrival starts the setup
// driver's logo screen and password prompt.

#include "platform/protocols/console_control.h"

EFI_STATUS InstallConsoleControl();

// The input lock's password check, apart from the protocol for tests: TRUE when the lock
// changed (locked with a new password, or opened with the one it was locked with).
class ConsoleInputLock {
 public:
  static constexpr UINTN kMaxPassword = 32;

  EFI_STATUS Toggle(const CHAR16* password);
  bool Locked() const { return locked_; }
  ~ConsoleInputLock() { Wipe(); }

 private:
  void Wipe();

  bool locked_ = false;
  CHAR16 password_[kMaxPassword + 1] = {};
};
