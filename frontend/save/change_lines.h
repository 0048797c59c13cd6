#pragma once
// A growing list of UTF-16 lines that owns them: the lines of one change review, or of the
// saved log read back.

#include "platform/uefi/types.h"

class CChangeLines {
 public:
  CChangeLines() = default;
  CChangeLines(const CChangeLines&) = delete;
  CChangeLines& operator=(const CChangeLines&) = delete;
  ~CChangeLines() { Clear(); }

  // Takes ownership of the line. FALSE when the list cannot grow; the line is freed then.
  bool Add(CHAR16* line);
  // As Add, but a line whose text is listed already is freed instead (answered TRUE).
  bool AddUnique(CHAR16* line);
  // A copy of the text.
  bool AddCopy(const CHAR16* text);
  bool Contains(const CHAR16* text) const;

  UINT32 Count() const { return count_; }
  const CHAR16* At(UINT32 index) const { return index < count_ ? lines_[index] : nullptr; }
  // The lines as an array, for a list that shows them while the list lives.
  CHAR16** Data() const { return lines_; }
  void Clear();

 private:
  CHAR16** lines_ = nullptr;
  UINT32 count_ = 0;
  UINT32 capacity_ = 0;
};
