#pragma once
// The current folder of the updater's and the profile dialog's file browser: "fs0:\A\B\",
// always ending with a backslash and never longer than kMaxFolderPath characters.

#include "platform/uefi/types.h"

inline constexpr UINTN kMaxFolderPath = 350;

class FolderPath {
 public:
  FolderPath() { text_[0] = 0; }

  const CHAR16* Text() const { return text_; }
  // A root or folder name; false (and unchanged) when it is too long or does not end with a
  // backslash.
  bool Set(const CHAR16* folder);
  // Appends a folder and a backslash; false (and unchanged) when the path would grow too long.
  bool Enter(const CHAR16* name);
  // Cuts the last folder; the root stays as it is.
  void GoUp();
  // The folder and a file name in `out` (`outChars` with the terminator); false when it does not fit.
  bool FilePath(const CHAR16* name, CHAR16* out, UINTN outChars) const;

 private:
  CHAR16 text_[kMaxFolderPath + 1];
};
