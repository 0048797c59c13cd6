#pragma once
// A text console that keeps what a screen would show: a grid of characters and attributes,
// the cursor, the modes 80x25 and 100x31 (mode 1, 80x50, is absent, as on most consoles).

#include <string>
#include <vector>

#include "platform/uefi/simple_text.h"
#include "tests/fake/bound_protocol.h"

class FakeConsoleOut {
 public:
  struct Cell {
    CHAR16 character;
    UINT8 attribute;
  };
  static constexpr UINT8 kDefaultAttribute = 0x07;  // light grey on black

  FakeConsoleOut();
  FakeConsoleOut(const FakeConsoleOut&) = delete;
  FakeConsoleOut& operator=(const FakeConsoleOut&) = delete;

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Protocol() { return &bound_.protocol; }

  EFI_STATUS Reset();
  EFI_STATUS Output(const CHAR16* string);
  EFI_STATUS QueryMode(UINTN mode, UINTN* columns, UINTN* rows) const;
  EFI_STATUS SetMode(UINTN mode);
  EFI_STATUS SetAttribute(UINTN attribute);
  EFI_STATUS Clear();
  EFI_STATUS SetCursor(UINTN column, UINTN row);
  EFI_STATUS EnableCursor(BOOLEAN visible);

  // What the test reads.
  UINTN Columns() const { return columns_; }
  UINTN Rows() const { return rows_; }
  const Cell& At(UINTN column, UINTN row) const { return cells_[row * columns_ + column]; }
  // One row as UTF-8, trailing blanks removed.
  std::string RowText(UINTN row) const;
  // Every row, joined by newlines, trailing blank rows removed.
  std::string ScreenText() const;
  const SIMPLE_TEXT_OUTPUT_MODE& Mode() const { return mode_; }
  // Everything ever written, in order, as UTF-8 (a log for tests of text output).
  const std::string& Transcript() const { return transcript_; }

 private:
  void Put(CHAR16 character);
  void NewLine();

  BoundProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, FakeConsoleOut> bound_;
  SIMPLE_TEXT_OUTPUT_MODE mode_{};
  UINTN columns_ = 80;
  UINTN rows_ = 25;
  std::vector<Cell> cells_;
  std::string transcript_;
};

// UTF-16 to UTF-8, for messages and comparisons in tests.
std::string Utf8(std::u16string_view text);
