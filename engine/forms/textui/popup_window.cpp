#include "engine/forms/textui/popup_window.h"

#include "engine/core/ifr/ifr.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/base/owners.h"

namespace {

UINTN CountLineFeeds(const CHAR16* text) {
  UINTN count = 0;
  for (; text != nullptr && *text != 0; ++text) count += *text == u'\n';
  return count;
}

void PutJunctions(UINTN column, UINTN row, UINTN width) {
  if (gScreenBuffer == nullptr || row >= gTextRows || column + width > gTextColumns) return;
  gScreenBuffer->Characters[row * gTextColumns + column] = u'\x251C';
  gScreenBuffer->Characters[row * gTextColumns + column + width - 1] = u'\x2524';
}

}  // namespace

POPUP_WINDOW::~POPUP_WINDOW() {
  IgnoreStatus(FreePoolAndClear(&Title));
  IgnoreStatus(FreePoolAndClear(&BandText));
}

UINTN POPUP_WINDOW::TitleBandRows() const { return Layout == PopupLayout::Banded && Title != nullptr ? 2 : 0; }

UINTN POPUP_WINDOW::TextBandRows() const {
  return Layout == PopupLayout::Banded && BandText != nullptr ? CountLineFeeds(BandText) + 2 : 0;
}

// A box wider than the grid is narrowed; one taller than the grid is cut to the rows that the
// grid has, bands included, so that its rows never wrap round.
void POPUP_WINDOW::PlaceOnGrid() {
  if (Width > gTextColumns) Width = static_cast<UINT16>(gTextColumns > 10 ? gTextColumns - 10 : gTextColumns);
  const UINTN above = TitleBandRows();
  const UINTN below = TextBandRows();
  const UINTN room = gTextRows > above + below + 1 ? gTextRows - above - below - 1 : 1;
  if (Height > room) Height = static_cast<UINT16>(room);
  UINTN row = (gTextRows - Height) / 2;
  if (row < above) row = above;
  if (row + Height + below >= gTextRows) row = gTextRows > Height + below + 1 ? gTextRows - Height - below - 1 : above;
  Row = static_cast<UINT16>(row);
  Column = static_cast<UINT16>((gTextColumns - Width) / 2);
}

EFI_STATUS POPUP_WINDOW::Draw() {
  PlaceOnGrid();
  if (Layout == PopupLayout::Banded) {
    DrawBanded();
  } else {
    DrawBox(Column, Row, Width, Height, Attribute(), Framed ? BoxFrame::Single : BoxFrame::None, BoxShadow::Dropped);
    if (Title != nullptr) DrawPopupTitle(Title, Row);
  }
  return CONTROL::Draw();
}

void POPUP_WINDOW::DrawBanded() {
  const UINTN t = TitleBandRows();
  const UINTN b = TextBandRows();
  FillScreenRect(Column, Row - t, Width, Height + t + b, Attribute());
  if (Width != 0) {
    if (t == 2) DrawBoxFrame(Column, Row - t, Width, t + 1);
    if (b != 0) DrawBoxFrame(Column, Row + Height - 1, Width, b + 1);
    DrawBoxFrame(Column, Row - t, Width, Height + t + b);
    // The bands meet the box in junctions rather than in the outer frame's straight sides.
    if (t == 2) PutJunctions(Column, Row, Width);
    if (b != 0) PutJunctions(Column, Row + Height - 1, Width);
  }
  if (Title != nullptr) DrawPopupTitle(Title, Row - 1);
  if (BandText == nullptr) return;

  PoolPtr<CHAR16> band(DuplicateString(BandText));
  if (!band) return;
  CHAR16* line = band.Get();
  for (UINTN i = 0; *line != 0 || i == 0; ++i) {
    CHAR16* end = line;
    while (*end != 0 && *end != u'\r' && *end != u'\n') ++end;
    const CHAR16 stop = *end;
    *end = 0;
    CHAR16* next = stop == 0 ? end : end + 1;
    if (stop != 0 && (*next == u'\r' || *next == u'\n') && *next != stop) ++next;
    PoolPtr<CHAR16> shown;
    if (Width > 2 && TextColumnsOf(line) > static_cast<UINTN>(Width - 2)) {
      const UINTN keep = CountCharsThatFit(line, Width > 5 ? Width - 5 : 0);
      shown.Reset(PoolAllocZeroArray<CHAR16>(keep + 4));
      if (!shown) return;
      for (UINTN c = 0; c < keep; ++c) shown.Get()[c] = line[c];
      AppendString(shown.Get(), u"...");
    } else {
      shown.Reset(DuplicateString(line));
      if (!shown) return;
    }
    DrawPopupTitle(shown.Get(), Row + Height + i);
    if (stop == 0) break;
    line = next;
  }
}

void POPUP_WINDOW::DrawPopupTitle(CHAR16* text, UINTN row) {
  if (text == nullptr) return;
  const UINT8* statement = Statement();
  const UINT8 opcode = statement != nullptr ? statement[0] : 0;
  PoolPtr<CHAR16> stripped;
  if (statement != nullptr && (Record.Type == CONTROL_TYPE_POPUP || opcode == ifr::kString || opcode == ifr::kRef)) {
    stripped.Reset(StripColorEscapes(text));
    if (stripped) text = stripped.Get();
  }
  if (statement != nullptr && (opcode == ifr::kPassword || opcode == ifr::kString)) {
    // Edit prompts run left-aligned from the top border down, in the box's colours.
    const UINTN length = StringLength(text);
    const UINTN lines = Width != 0 ? (length + Width - 1) / Width : 0;
    DrawWrappedText(Column + 2, row, Width > 3 ? Width - 3 : 0, lines, text, 0);
    return;
  }
  if (TextColumnsOf(text) > Width) {
    const UINTN fit = CountCharsThatFit(text, Width);
    // Too narrow a box keeps only the dots.
    const UINTN keep = fit >= 7 ? fit - 7 : 0;
    if (StringLength(text) >= keep + 3) {
      text[keep] = 0;
      AppendString(text, u"...");
    }
  }
  const UINTN size = static_cast<UINTN>(Width) + 3;
  PoolPtr<CHAR16> buffer(PoolAllocZeroArray<CHAR16>(size));
  if (!buffer) return;
  FormatStringN(buffer.Get(), size, u" %s ", text);
  // Centred on the whole screen, which is the box's centre.
  WriteAlignedScreenString(0, gTextColumns, row, TextAlignment::Centre, buffer.Get(), 0);
}
