/*
 * Simulates a text screen in memory behind the UEFI text output protocol. Calls made through the
 * protocol table land in the free functions, which find the owning object with Bound::From and
 * forward to its methods; the string test needs no object and answers by itself. Output sends a
 * string two ways: whole into the transcript, and character by character through Put and NewLine
 * into the cell grid. Grid, size and cursor have to agree, so a change of size goes through
 * SetMode, which ends in Clear.
 */
#include "tests/fake/console_out.h"

namespace {
struct TextMode {
  UINTN columns;
  UINTN rows;
};
// Mode 1 has no size: QueryMode answers EFI_UNSUPPORTED for it.
constexpr TextMode kModes[] = {{80, 25}, {0, 0}, {100, 31}};
constexpr INT32 kModeCount = 3;

using Bound = BoundProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, FakeConsoleOut>;

EFI_STATUS EFIAPI ResetService(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, BOOLEAN) { return Bound::From(self).Reset(); }
EFI_STATUS EFIAPI OutputStringService(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, const CHAR16* string) {
  return Bound::From(self).Output(string);
}
EFI_STATUS EFIAPI TestStringService(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const CHAR16* string) {
  return string == nullptr ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
}
EFI_STATUS EFIAPI QueryModeService(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, UINTN mode, UINTN* columns, UINTN* rows) {
  return Bound::From(self).QueryMode(mode, columns, rows);
}
EFI_STATUS EFIAPI SetModeService(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, UINTN mode) {
  return Bound::From(self).SetMode(mode);
}
EFI_STATUS EFIAPI SetAttributeService(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, UINTN attribute) {
  return Bound::From(self).SetAttribute(attribute);
}
EFI_STATUS EFIAPI ClearScreenService(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self) { return Bound::From(self).Clear(); }
EFI_STATUS EFIAPI SetCursorPositionService(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, UINTN column, UINTN row) {
  return Bound::From(self).SetCursor(column, row);
}
EFI_STATUS EFIAPI EnableCursorService(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, BOOLEAN visible) {
  return Bound::From(self).EnableCursor(visible);
}

// Picks the shortest UTF-8 form by range. For example 0x20AC takes the three-byte branch and gives
// E2 82 AC: the top 4 bits, then two groups of 6.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}
}  // namespace

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    // Both halves of a surrogate pair must be present to be joined. A lone half falls through and
    // is encoded by itself as three bytes, so odd input still shows up in a comparison instead of
    // vanishing.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The increment of i skips the low
      // half, which is already used.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendUtf8(out, code);
  }
  return out;
}

FakeConsoleOut::FakeConsoleOut() {
  bound_.owner = this;
  auto& protocol = bound_.protocol;
  protocol.Reset = ResetService;
  protocol.OutputString = OutputStringService;
  protocol.TestString = TestStringService;
  protocol.QueryMode = QueryModeService;
  protocol.SetMode = SetModeService;
  protocol.SetAttribute = SetAttributeService;
  protocol.ClearScreen = ClearScreenService;
  protocol.SetCursorPosition = SetCursorPositionService;
  protocol.EnableCursor = EnableCursorService;
  protocol.Mode = &mode_;
  mode_.MaxMode = kModeCount;
  mode_.CursorVisible = TRUE;
  // The grid is empty until this call sizes and fills it; Put and At index it without a bounds
  // check.
  IgnoreStatus(Reset());
}

EFI_STATUS FakeConsoleOut::Reset() {
  // Set before SetMode, because the Clear at its end fills the grid with the current attribute.
  // Cursor visibility is left as it was.
  mode_.Attribute = kDefaultAttribute;
  return SetMode(0);
}

EFI_STATUS FakeConsoleOut::QueryMode(UINTN mode, UINTN* columns, UINTN* rows) const {
  if (columns == nullptr || rows == nullptr) return EFI_INVALID_PARAMETER;
  if (mode >= kModeCount || kModes[mode].columns == 0) return EFI_UNSUPPORTED;
  *columns = kModes[mode].columns;
  *rows = kModes[mode].rows;
  return EFI_SUCCESS;
}

EFI_STATUS FakeConsoleOut::SetMode(UINTN mode) {
  // The bound is tested before the table is read. A refused mode leaves the size, the text and the
  // cursor untouched.
  if (mode >= kModeCount || kModes[mode].columns == 0) return EFI_UNSUPPORTED;
  mode_.Mode = static_cast<INT32>(mode);
  columns_ = kModes[mode].columns;
  rows_ = kModes[mode].rows;
  return Clear();
}

EFI_STATUS FakeConsoleOut::SetAttribute(UINTN attribute) {
  // An accepted attribute colours only what is written, cleared or scrolled in afterwards; cells
  // already on the screen keep theirs.
  if (attribute > 0x7F) return EFI_UNSUPPORTED;
  mode_.Attribute = static_cast<INT32>(attribute);
  return EFI_SUCCESS;
}

EFI_STATUS FakeConsoleOut::Clear() {
  cells_.assign(columns_ * rows_, Cell{u' ', static_cast<UINT8>(mode_.Attribute)});
  mode_.CursorColumn = 0;
  mode_.CursorRow = 0;
  return EFI_SUCCESS;
}

EFI_STATUS FakeConsoleOut::SetCursor(UINTN column, UINTN row) {
  // Both limits are exclusive: in 80x25 the last valid position is column 79, row 24. Put relies
  // on the cursor staying inside the grid.
  if (column >= columns_ || row >= rows_) return EFI_UNSUPPORTED;
  mode_.CursorColumn = static_cast<INT32>(column);
  mode_.CursorRow = static_cast<INT32>(row);
  return EFI_SUCCESS;
}

EFI_STATUS FakeConsoleOut::EnableCursor(BOOLEAN visible) {
  mode_.CursorVisible = visible ? TRUE : FALSE;
  return EFI_SUCCESS;
}

// The bottom line scrolls the screen up by one, the new line taking the current attribute.
void FakeConsoleOut::NewLine() {
  // With 25 rows, row 23 moves to 24, but at row 24 the test 25 < 25 fails and the screen scrolls.
  // The cursor then stays on the bottom row, and the grid keeps its size because one row is
  // removed and one added.
  if (static_cast<UINTN>(mode_.CursorRow) + 1 < rows_) {
    ++mode_.CursorRow;
    return;
  }
  cells_.erase(cells_.begin(), cells_.begin() + static_cast<ptrdiff_t>(columns_));
  cells_.insert(cells_.end(), columns_, Cell{u' ', static_cast<UINT8>(mode_.Attribute)});
}

void FakeConsoleOut::Put(CHAR16 character) {
  switch (character) {
    case u'\r':
      mode_.CursorColumn = 0;
      return;
    case u'\n':
      // The column is kept, so text after a bare line feed continues below the previous character;
      // a carriage return is needed to reach column 0.
      NewLine();
      return;
    case u'\b':
      if (mode_.CursorColumn > 0) --mode_.CursorColumn;
      return;
    default:
      break;
  }
  cells_[mode_.CursorRow * columns_ + mode_.CursorColumn] = Cell{character, static_cast<UINT8>(mode_.Attribute)};
  // The wrap happens as soon as the last column is filled, not at the next character. In 80x25, 80
  // characters followed by CR LF therefore leave an empty row below them.
  if (static_cast<UINTN>(++mode_.CursorColumn) == columns_) {
    mode_.CursorColumn = 0;
    NewLine();
  }
}

EFI_STATUS FakeConsoleOut::Output(const CHAR16* string) {
  if (string == nullptr) return EFI_INVALID_PARAMETER;
  const std::u16string_view text(string);
  // The transcript takes control characters as they are and is not shortened by scrolling or
  // clearing, unlike the grid.
  transcript_ += Utf8(text);
  for (CHAR16 character : text) Put(character);
  return EFI_SUCCESS;
}

std::string FakeConsoleOut::RowText(UINTN row) const {
  std::u16string text;
  for (UINTN column = 0; column < columns_; ++column) text += At(column, row).character;
  // On a blank row the search returns npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(u' ') + 1);
  return Utf8(text);
}

std::string FakeConsoleOut::ScreenText() const {
  std::string text;
  // Length of the text up to the end of the last row that has something on it. With "a" on row 0
  // and "b" on row 2 the result is "a\n\nb": blank rows between are kept, those after are cut.
  size_t kept = 0;
  for (UINTN row = 0; row < rows_; ++row) {
    if (row != 0) text += '\n';
    text += RowText(row);
    if (!RowText(row).empty()) kept = text.size();
  }
  text.resize(kept);
  return text;
}
