#include "engine/core/post/screen_buffer.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/runtime/services.h"

SCREEN_BUFFER* gScreenBuffer = nullptr;
SCREEN_BUFFER* gScreenShadow = nullptr;
UINTN gTextColumns = kMaxTextColumns;
UINTN gTextRows = kMaxTextRows;
UINT64 gDirtyFirstRow = kNoDirtyRow;
UINT64 gDirtyLastRow = kNoDirtyRow;

namespace {

constexpr UINT8 kAnsiForeground[8] = {30, 34, 32, 36, 31, 35, 33, 37};
constexpr UINT8 kAnsiBackground[8] = {40, 44, 42, 46, 41, 45, 43, 47};
constexpr CHAR16 kEscape = 0x1B;
constexpr CHAR16 kNarrowMarker = 0xFFF0;
constexpr CHAR16 kWideMarker = 0xFFF1;
// Longer unchanged stretches are worth a cursor move; shorter ones are cheaper to rewrite.
constexpr UINTN kShortRun = 10;
constexpr UINTN kMaxCarriedEscape = 12;
// Within this many characters of the '[' the escape's 'm' must come.
constexpr UINTN kEscapeWindow = 9;

UINTN GridCells() { return gTextColumns * gTextRows; }

UINT8 ColourIndex(const UINT8 (&table)[8], UINT8 value) {
  for (UINT8 i = 0; i < 8; ++i) {
    if (table[i] == value) return i;
  }
  return 0;
}

UINT8 ApplyEscape(UINT8 attribute, UINT8 intensity, UINT8 foreground, UINT8 background) {
  if (background != kNoEscapeField)
    attribute = static_cast<UINT8>((attribute & 0x0F) | (ColourIndex(kAnsiBackground, background) << 4));
  if (foreground != kNoEscapeField)
    attribute = static_cast<UINT8>((attribute & 0xF0) | ColourIndex(kAnsiForeground, foreground));
  if (intensity == 1) attribute |= 0x08;
  if (intensity == 0) attribute &= static_cast<UINT8>(~0x08);
  return attribute;
}

UINTN TextColumns(const CHAR16* text) { return static_cast<UINTN>(MeasureStringWidth(text) / kCellWidthUnits); }

UINTN CharColumns(CHAR16 character) {
  const CHAR16 one[2] = {character, 0};
  return TextColumns(one);
}

void BlankCells(SCREEN_BUFFER* screen) {
  memset(screen->Attributes, kBlankAttribute, sizeof(screen->Attributes));
  for (CHAR16& c : screen->Characters) c = u' ';
}

bool RowDiffers(UINTN row) {
  const UINTN start = row * gTextColumns;
  return memcmp(&gScreenBuffer->Attributes[start], &gScreenShadow->Attributes[start], gTextColumns) != 0 ||
         memcmp(&gScreenBuffer->Characters[start], &gScreenShadow->Characters[start], gTextColumns * sizeof(CHAR16)) !=
             0;
}

// One flush: what was last set on the console, so repeated settings are left out.
struct FlushWriter {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out;
  CHAR16* line;
  UINT8 attribute = 0;
  bool positioned = false;
  UINTN nextColumn = 0;
  UINTN nextRow = 0;

  // Writes the cells [first, end) of the row, a double-width glyph once for its two cells.
  void Write(UINTN row, UINTN first, UINTN end) {
    const UINTN base = row * gTextColumns;
    UINTN length = 0;
    for (UINTN column = first; column < end; ++column) {
      const CHAR16 c = gScreenBuffer->Characters[base + column];
      line[length++] = c;
      if (IsWideGlyph(c)) ++column;
    }
    line[length] = 0;
    const UINT8 wanted = gScreenBuffer->Attributes[base + first];
    if (wanted != attribute) {
      IgnoreStatus(out->SetAttribute(out, wanted));
      attribute = wanted;
    }
    if (!positioned || nextRow != row || nextColumn != first || (row == 0 && first == 0)) {
      IgnoreStatus(out->SetCursorPosition(out, first, row));
    }
    IgnoreStatus(out->OutputString(out, line));
    positioned = true;
    nextRow = row;
    nextColumn = end;
  }
};

// A run of cells [start, end) of equal attribute.
void FlushRun(FlushWriter& writer, UINTN row, UINTN start, UINTN end) {
  const UINTN base = row * gTextColumns;
  while (start < end) {
    if (end - start <= kShortRun ||
        memcmp(&gScreenBuffer->Attributes[base + start], &gScreenShadow->Attributes[base + start], end - start) != 0) {
      writer.Write(row, start, end);
      return;
    }
    UINTN firstDiff = end;
    UINTN lastDiff = start;
    for (UINTN column = start; column < end; ++column) {
      if (gScreenBuffer->Characters[base + column] == gScreenShadow->Characters[base + column]) continue;
      if (firstDiff == end) firstDiff = column;
      lastDiff = column;
    }
    if (firstDiff == end) return;
    if (firstDiff - start > kShortRun) {
      start = firstDiff;
      continue;
    }
    if (end - 1 - lastDiff < kShortRun) {
      writer.Write(row, start, end);
      return;
    }
    UINTN stop = lastDiff + 1;
    // A wide glyph on screen right after the change would be left half overwritten.
    if (stop < end && IsWideGlyph(gScreenShadow->Characters[base + stop])) ++stop;
    writer.Write(row, start, stop);
    start = stop;
  }
}

void FlushRow(FlushWriter& writer, UINTN row) {
  IgnoreStatus(writer.out->EnableCursor(writer.out, FALSE));
  IgnoreStatus(writer.out->SetCursorPosition(writer.out, 0, row));
  writer.positioned = true;
  writer.nextRow = row;
  writer.nextColumn = 0;
  const UINTN base = row * gTextColumns;
  // Writing the grid's last cell would scroll the console.
  const UINTN rowEnd = row + 1 == gTextRows ? gTextColumns - 1 : gTextColumns;
  UINTN start = 0;
  while (start < rowEnd) {
    UINTN end = start + 1;
    while (end < rowEnd && gScreenBuffer->Attributes[base + end] == gScreenBuffer->Attributes[base + start]) ++end;
    FlushRun(writer, row, start, end);
    start = end;
  }
}

}  // namespace

EFI_STATUS AllocScreenBuffers() {
  FreeScreenBuffers();
  gScreenShadow = PoolAllocZeroArray<SCREEN_BUFFER>(1);
  gScreenBuffer = static_cast<SCREEN_BUFFER*>(PoolAlloc(sizeof(SCREEN_BUFFER)));
  if (gScreenShadow == nullptr || gScreenBuffer == nullptr) {
    FreeScreenBuffers();
    return EFI_OUT_OF_RESOURCES;
  }
  ResetScreenBuffer();
  return EFI_SUCCESS;
}

void FreeScreenBuffers() {
  IgnoreStatus(FreePoolAndClear(&gScreenBuffer));
  IgnoreStatus(FreePoolAndClear(&gScreenShadow));
}

void ResetScreenBuffer() {
  if (gScreenBuffer == nullptr) return;
  gScreenBuffer->Tag = kLiveScreenTag;
  BlankCells(gScreenBuffer);
}

void NoteConsoleCleared() {
  if (gScreenShadow != nullptr) BlankCells(gScreenShadow);
}

void ClearTextScreen() {
  ResetScreenBuffer();
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (out != nullptr) {
    IgnoreStatus(out->EnableCursor(out, FALSE));
    IgnoreStatus(out->SetAttribute(out, kBlankAttribute));
    IgnoreStatus(out->ClearScreen(out));
    NoteConsoleCleared();
  }
  MarkScreenRowsDirty(0, gTextRows - 1);
}

SCREEN_BUFFER* SaveTextScreen() {
  if (gScreenBuffer == nullptr) return nullptr;
  auto* copy = static_cast<SCREEN_BUFFER*>(PoolAlloc(sizeof(SCREEN_BUFFER)));
  if (copy == nullptr) return nullptr;
  memcpy(copy, gScreenBuffer, sizeof(SCREEN_BUFFER));
  copy->Tag = kSavedScreenTag;
  return copy;
}

void RestoreTextScreen(SCREEN_BUFFER* copy) {
  if (copy == nullptr || copy->Tag != kSavedScreenTag || gScreenBuffer == nullptr || gScreenShadow == nullptr) return;
  memset(gScreenBuffer, 0, sizeof(SCREEN_BUFFER));
  memset(gScreenShadow, 0, sizeof(SCREEN_BUFFER));
  memcpy(gScreenBuffer->Attributes, copy->Attributes, sizeof(copy->Attributes));
  memcpy(gScreenBuffer->Characters, copy->Characters, sizeof(copy->Characters));
  gScreenBuffer->Tag = kLiveScreenTag;
  MarkAllScreenRowsDirty();
  FlushScreenBuffer();
  IgnoreStatus(FreePoolAndClear(&copy));
}

void MarkScreenRowsDirty(UINT64 first, UINT64 last) {
  if (gDirtyFirstRow == kNoDirtyRow || first < gDirtyFirstRow) gDirtyFirstRow = first;
  if (gDirtyLastRow == kNoDirtyRow || last > gDirtyLastRow) gDirtyLastRow = last;
}

void MarkAllScreenRowsDirty() { MarkScreenRowsDirty(0, gTextRows - 1); }

UINTN ParseAnsiColorEscape(const CHAR16* text, UINT8* intensity, UINT8* foreground, UINT8* background) {
  if (text == nullptr || text[0] != kEscape || text[1] != u'[') return 0;
  UINT8 fields[3] = {kNoEscapeField, kNoEscapeField, kNoEscapeField};
  UINTN field = 0;
  UINTN end = 0;
  for (UINTN i = 2; i <= 1 + kEscapeWindow; ++i) {
    const CHAR16 c = text[i];
    if (c == 0) return 0;
    if (c == u'm') {
      end = i;
      break;
    }
    if (c == u';') {
      if (field < 2) ++field;
      continue;
    }
    const UINT8 value = fields[field] == kNoEscapeField ? 0 : fields[field];
    fields[field] = static_cast<UINT8>(value * 10 + (c - u'0'));
  }
  if (end == 0) return 0;
  *intensity = fields[0];
  *foreground = fields[1];
  *background = fields[2];
  return end;
}

CHAR16* StripColorEscapes(const CHAR16* text) {
  if (text == nullptr) return nullptr;
  const UINTN length = StringLength(text);
  CHAR16* copy = PoolAllocZeroArray<CHAR16>(length + 1);
  if (copy != nullptr) CopyWithoutColorEscapes(text, length, copy);
  return copy;
}

BOOLEAN IsWideGlyph(CHAR16 character) { return CharColumns(character) == 2; }

UINTN CountCharsThatFit(const CHAR16* text, UINTN columns) {
  if (text == nullptr) return 0;
  UINTN used = 0;
  UINTN count = 0;
  for (; text[count] != 0; ++count) {
    const UINTN width = CharColumns(text[count]);
    if (used + width > columns) break;
    used += width;
  }
  return count;
}

void WriteScreenString(UINTN column, UINTN row, const CHAR16* text, UINT8 attribute) {
  if (gScreenBuffer == nullptr || text == nullptr || text[0] == 0 || row >= gTextRows || column >= gTextColumns) return;
  const UINTN width = TextColumns(text);
  if (width == 0) return;
  const UINTN cells = GridCells();
  UINTN index = row * gTextColumns + column;
  if (attribute != 0) {
    for (UINTN i = index; i < index + width && i < cells; ++i) gScreenBuffer->Attributes[i] = attribute;
  }
  UINT8 current = attribute;
  for (const CHAR16* p = text; *p != 0 && index < cells; ++p) {
    if (*p == kNarrowMarker || *p == kWideMarker) continue;
    UINT8 intensity, foreground, background;
    const UINTN escape = ParseAnsiColorEscape(p, &intensity, &foreground, &background);
    if (escape != 0) {
      current = ApplyEscape(attribute, intensity, foreground, background);
      p += escape;
      continue;
    }
    gScreenBuffer->Characters[index] = *p;
    if (current != 0) gScreenBuffer->Attributes[index] = current;
    if (IsWideGlyph(*p) && index + 1 < cells) {
      ++index;
      gScreenBuffer->Characters[index] = u' ';
      if (current != 0) gScreenBuffer->Attributes[index] = current;
    }
    ++index;
  }
}

void WriteAlignedScreenString(UINTN startColumn, UINTN endColumn, UINTN row, TextAlignment alignment,
                              const CHAR16* text, UINT8 attribute) {
  if (text == nullptr) return;
  const UINTN width = TextColumns(text);
  const UINTN span = endColumn > startColumn ? endColumn - startColumn : 0;
  UINTN column = startColumn;
  if (alignment == TextAlignment::Centre && width < span) column = startColumn + (span - width) / 2;
  if (alignment == TextAlignment::Right && width < endColumn) column = endColumn - width;
  WriteScreenString(column, row, text, attribute);
}

void PutScreenChar(CHAR16 character, UINTN cellIndex) {
  if (gScreenBuffer == nullptr || cellIndex >= GridCells()) return;
  gScreenBuffer->Characters[cellIndex] = character;
  gScreenBuffer->Attributes[cellIndex] = kWhiteAttribute;
}

CHAR16* WrapTextToWidth(const CHAR16* text, UINTN width, UINTN* lineCount) {
  *lineCount = 0;
  if (text == nullptr) return nullptr;
  CHAR16* work = DuplicateString(text);
  if (work == nullptr) return nullptr;
  const UINTN length = StringLength(work);
  UINTN hardLines = 1;
  for (UINTN i = 0; i < length; ++i) {
    if (work[i] == u'\n' || work[i] == u'\r') ++hardLines;
  }
  // Every emitted line holds at least one character of the text, or closes one of its lines.
  const UINTN maxLines = length + hardLines;
  CHAR16* result = PoolAllocZeroArray<CHAR16>(length + maxLines * (kMaxCarriedEscape + 1) + 1);
  if (result == nullptr) {
    IgnoreStatus(FreePoolAndClear(&work));
    return nullptr;
  }
  CHAR16 carried[kMaxCarriedEscape + 1] = {};
  UINTN out = 0;
  auto emit = [&](const CHAR16* piece, UINTN count) {
    if (carried[0] != 0 && !(count >= 2 && piece[0] == kEscape && piece[1] == u'[')) {
      for (UINTN i = 0; carried[i] != 0; ++i) result[out++] = carried[i];
    }
    for (UINTN i = 0; i < count; ++i) result[out++] = piece[i];
    result[out++] = u'\n';
    ++*lineCount;
    // The last complete escape of the piece carries its colour into the next line.
    for (UINTN i = 0; i + 1 < count; ++i) {
      if (piece[i] != kEscape || piece[i + 1] != u'[') continue;
      UINTN m = i + 2;
      while (m < count && piece[m] != u'm') ++m;
      if (m >= count || m - i + 1 > kMaxCarriedEscape) continue;
      memset(carried, 0, sizeof(carried));
      memcpy(carried, &piece[i], (m - i + 1) * sizeof(CHAR16));
      i = m;
    }
  };

  UINTN lineStart = 0;
  while (lineStart <= length) {
    UINTN lineEnd = lineStart;
    while (lineEnd < length && work[lineEnd] != u'\n' && work[lineEnd] != u'\r') ++lineEnd;
    UINTN next = lineEnd + 1;
    if (lineEnd < length && work[lineEnd] == u'\r' && work[lineEnd + 1] == u'\n') ++next;
    work[lineEnd] = 0;
    CHAR16* rest = &work[lineStart];
    while (*rest != 0) {
      if (TextColumns(rest) <= width) {
        emit(rest, StringLength(rest));
        break;
      }
      UINTN fit = CountCharsThatFit(rest, width);
      if (fit == 0) fit = 1;
      UINTN space = 0;
      for (UINTN i = fit - 1; i >= 1; --i) {
        if (rest[i] == u' ') {
          space = i;
          break;
        }
      }
      if (space != 0) {
        emit(rest, space);
        rest += space + 1;
      } else {
        emit(rest, fit);
        rest += fit;
      }
    }
    lineStart = next;
  }
  result[out] = 0;
  IgnoreStatus(FreePoolAndClear(&work));
  return result;
}

void DrawWrappedText(UINTN column, UINTN row, UINTN width, UINTN maxLines, const CHAR16* text, UINT8 attribute) {
  UINTN lines = 0;
  CHAR16* wrapped = WrapTextToWidth(text, width, &lines);
  if (wrapped == nullptr) return;
  CHAR16* line = wrapped;
  for (UINTN i = 0; i < lines && i < maxLines; ++i) {
    CHAR16* end = line;
    while (*end != u'\n' && *end != 0) ++end;
    const bool last = *end == 0;
    *end = 0;
    WriteScreenString(column, row + i, line, attribute);
    if (last) break;
    line = end + 1;
  }
  IgnoreStatus(FreePoolAndClear(&wrapped));
}

void FillScreenRect(UINTN column, UINTN row, UINTN width, UINTN height, UINT8 attribute) {
  if (gScreenBuffer == nullptr || gScreenShadow == nullptr || column >= gTextColumns) return;
  // The last row and column stay untouched: a fill there would scroll the console.
  const UINTN rowEnd = row + height < gTextRows - 1 ? row + height : gTextRows - 1;
  if (column + width > gTextColumns - 1) width = gTextColumns - 1 > column ? gTextColumns - 1 - column : 0;
  for (UINTN r = row; r < rowEnd; ++r) {
    const UINTN base = r * gTextColumns;
    if (column != 0 && IsWideGlyph(gScreenShadow->Characters[base + column - 1])) {
      gScreenBuffer->Characters[base + column - 1] = u' ';
    }
    for (UINTN c = column; c < column + width; ++c) {
      gScreenBuffer->Characters[base + c] = u' ';
      gScreenBuffer->Attributes[base + c] = attribute;
    }
  }
}

void DrawBoxFrame(UINTN column, UINTN row, UINTN width, UINTN height) {
  if (gScreenBuffer == nullptr || height == 0 || width == 0) return;
  auto put = [](UINTN c, UINTN r, CHAR16 character) {
    if (c < gTextColumns && r < gTextRows) gScreenBuffer->Characters[r * gTextColumns + c] = character;
  };
  const UINTN right = column + width - 1;
  const UINTN bottom = row + height - 1;
  for (UINTN c = column; c <= right; ++c) {
    put(c, row, u'\x2500');
    put(c, bottom, u'\x2500');
  }
  for (UINTN r = row; r <= bottom; ++r) {
    put(column, r, u'\x2502');
    put(right, r, u'\x2502');
  }
  put(column, row, u'\x250C');
  put(right, row, u'\x2510');
  put(column, bottom, u'\x2514');
  put(right, bottom, u'\x2518');
}

void DrawBox(UINTN column, UINTN row, UINTN width, UINTN height, UINT8 attribute, BoxFrame frame, BoxShadow shadow) {
  if (shadow == BoxShadow::Dropped) FillScreenRect(column + 2, row + 1, width, height, 0);
  FillScreenRect(column, row, width, height, attribute);
  if (frame == BoxFrame::Single && width != 0) DrawBoxFrame(column, row, width, height);
}

void FlushScreenBuffer() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (gDirtyFirstRow == kNoDirtyRow || out == nullptr || gScreenBuffer == nullptr || gScreenShadow == nullptr) return;
  UINT64 first = gDirtyFirstRow;
  UINT64 last = gDirtyLastRow == kNoDirtyRow ? first : gDirtyLastRow;
  if (first > last) {
    const UINT64 swap = first;
    first = last;
    last = swap;
  }
  if (first >= gTextRows) return;
  if (last >= gTextRows) last = gTextRows - 1;

  CHAR16* line = PoolAllocZeroArray<CHAR16>(gTextColumns + 1);
  if (line == nullptr) {
    FlushScreenRowsSlowly(first, last);
    return;
  }
  FlushWriter writer{out, line};
  for (UINT64 row = first; row <= last; ++row) {
    if (RowDiffers(row)) FlushRow(writer, row);
  }
  const UINTN start = first * gTextColumns;
  const UINTN count = (last - first + 1) * gTextColumns;
  memcpy(&gScreenShadow->Attributes[start], &gScreenBuffer->Attributes[start], count);
  memcpy(&gScreenShadow->Characters[start], &gScreenBuffer->Characters[start], count * sizeof(CHAR16));
  gDirtyFirstRow = kNoDirtyRow;
  gDirtyLastRow = kNoDirtyRow;
  IgnoreStatus(FreePoolAndClear(&line));
}

void FlushScreenRowsSlowly(UINT64 firstRow, UINT64 lastRow) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (out == nullptr || gScreenBuffer == nullptr || firstRow >= gTextRows) return;
  if (lastRow >= gTextRows) lastRow = gTextRows - 1;
  IgnoreStatus(out->SetCursorPosition(out, 0, firstRow));
  UINTN attribute = 255;
  for (UINTN cell = firstRow * gTextColumns; cell < (lastRow + 1) * gTextColumns; ++cell) {
    if (gScreenBuffer->Attributes[cell] != attribute) {
      attribute = gScreenBuffer->Attributes[cell];
      IgnoreStatus(out->SetAttribute(out, attribute));
    }
    const CHAR16 one[2] = {gScreenBuffer->Characters[cell], 0};
    IgnoreStatus(out->OutputString(out, one));
  }
}

EFI_STATUS SelectTextModeForGrid() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (out == nullptr) return EFI_NOT_READY;
  IgnoreStatus(out->Reset(out, FALSE));
  const INT32 maxMode = out->Mode != nullptr ? out->Mode->MaxMode : 0;
  for (INT32 mode = 0; mode < maxMode; ++mode) {
    UINTN columns = 0, rows = 0;
    if (EFI_ERROR(out->QueryMode(out, static_cast<UINTN>(mode), &columns, &rows))) continue;
    if (columns != gTextColumns || rows != gTextRows) continue;
    if (!EFI_ERROR(out->SetMode(out, static_cast<UINTN>(mode)))) {
      NoteConsoleCleared();
      return EFI_SUCCESS;
    }
    break;
  }
  gTextColumns = kStandardTextColumns;
  gTextRows = kStandardTextRows;
  const EFI_STATUS status = out->SetMode(out, 0);
  NoteConsoleCleared();
  return status;
}

bool QueryConsoleSize(UINTN* columns, UINTN* rows) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (out->Mode == nullptr || EFI_ERROR(out->QueryMode(out, static_cast<UINTN>(out->Mode->Mode), columns, rows))) {
    gTextColumns = kStandardTextColumns;
    gTextRows = kStandardTextRows;
    return false;
  }
  return true;
}
