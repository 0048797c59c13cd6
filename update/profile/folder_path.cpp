#include "update/profile/folder_path.h"

#include <string.h>

namespace {

UINTN Length(const CHAR16* text) {
  UINTN length = 0;
  while (text[length] != 0) ++length;
  return length;
}

}  // namespace

bool FolderPath::Set(const CHAR16* folder) {
  const UINTN length = Length(folder);
  if (length == 0 || length > kMaxFolderPath || folder[length - 1] != u'\\') return false;
  memcpy(text_, folder, (length + 1) * sizeof(CHAR16));
  return true;
}

bool FolderPath::Enter(const CHAR16* name) {
  const UINTN length = Length(text_);
  const UINTN added = Length(name);
  if (added == 0 || added + 1 > kMaxFolderPath - length) return false;
  memcpy(text_ + length, name, added * sizeof(CHAR16));
  text_[length + added] = u'\\';
  text_[length + added + 1] = 0;
  return true;
}

void FolderPath::GoUp() {
  UINTN length = Length(text_);
  if (length < 2) return;
  // The backslash before the last folder's name; a path with only its root's has none.
  UINTN cut = length - 1;
  while (cut > 0 && text_[cut - 1] != u'\\') --cut;
  if (cut == 0) return;
  text_[cut] = 0;
}

bool FolderPath::FilePath(const CHAR16* name, CHAR16* out, UINTN outChars) const {
  const UINTN folder = Length(text_);
  const UINTN file = Length(name);
  if (outChars == 0 || folder + file + 1 > outChars) return false;
  memcpy(out, text_, folder * sizeof(CHAR16));
  memcpy(out + folder, name, (file + 1) * sizeof(CHAR16));
  return true;
}
