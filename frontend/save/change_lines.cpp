#include "frontend/save/change_lines.h"

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"

namespace {
constexpr UINT32 kGrowBy = 32;
}

bool CChangeLines::Add(CHAR16* line) {
  if (line == nullptr) return false;
  if (count_ == capacity_) {
    const UINT32 grown = capacity_ + kGrowBy;
    auto* lines = static_cast<CHAR16**>(
        ResizePoolBuffer(lines_, UINTN{capacity_} * sizeof(CHAR16*), UINTN{grown} * sizeof(CHAR16*)));
    if (lines == nullptr) {
      IgnoreStatus(FreePoolAndClear(&line));
      return false;
    }
    lines_ = lines;
    capacity_ = grown;
  }
  lines_[count_++] = line;
  return true;
}

bool CChangeLines::AddUnique(CHAR16* line) {
  if (line != nullptr && Contains(line)) {
    IgnoreStatus(FreePoolAndClear(&line));
    return true;
  }
  return Add(line);
}

bool CChangeLines::AddCopy(const CHAR16* text) { return Add(DuplicateString(text)); }

bool CChangeLines::Contains(const CHAR16* text) const {
  for (UINT32 i = 0; i < count_; ++i) {
    if (CompareString(lines_[i], text) == 0) return true;
  }
  return false;
}

void CChangeLines::Clear() {
  for (UINT32 i = 0; i < count_; ++i) IgnoreStatus(FreePoolAndClear(&lines_[i]));
  IgnoreStatus(FreePoolAndClear(&lines_));
  count_ = 0;
  capacity_ = 0;
}
