// The POST screen: the logo screen or the text screen with its picture and message window.

#include "engine/core/post/post_screen.h"

#include <string.h>

#include "engine/core/entry/post_status.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"

CONSOLE_CONTROL_PROTOCOL* gConsoleControl = nullptr;
UINT8 gQuietBoot = 0;
UINT8 gPostTextEnabled = 1;
UINT8 gPostTextAttribute = kBlankAttribute;
MESSAGE_WINDOW gMessageWindow;
BOOLEAN gPostScreenReady = FALSE;
BOOLEAN gPostPasswordChecked = FALSE;
EFI_EVENT gPostHotKeyTimer = nullptr;

namespace {

// The picture at the top of the text POST screen.
constexpr EFI_GUID kPostPictureFile = {0x63819805, 0x67BB, 0x46EF, {0xAA, 0x8D, 0x15, 0x24, 0xA1, 0x9A, 0x01, 0xE4}};
constexpr UINTN kCellWidth = 8;
constexpr UINTN kCellHeight = 19;
constexpr UINT64 kHotKeyPeriod = 5'000'000;  // 0.5 s

// The quiet-boot choice is the byte after the two password fields.
UINT8 ReadQuietBoot() {
  UINTN size = 0;
  auto* passwords = static_cast<UINT8*>(ReadVariableByIndex(slot::kPasswords, &size));
  const UINT8 quiet = passwords != nullptr && size >= kPasswordVariableSize ? passwords[kPasswordFieldsSize] : 0;
  IgnoreStatus(FreePoolAndClear(&passwords));
  return quiet;
}

void SetConsoleMode(CONSOLE_CONTROL_SCREEN_MODE mode) {
  if (gConsoleControl != nullptr) IgnoreStatus(gConsoleControl->SetMode(gConsoleControl, mode));
}

void ClearConsole() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  IgnoreStatus(out->EnableCursor(out, FALSE));
  IgnoreStatus(out->SetAttribute(out, kBlankAttribute));
  IgnoreStatus(out->ClearScreen(out));
  NoteConsoleCleared();
}

// The POST picture's height in whole text rows, or 0 without one.
UINT64 DrawPostPicture() {
  if (gGop == nullptr || gGop->Mode == nullptr || gGop->Mode->Info == nullptr) return 0;
  void* picture = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(ReadFirmwarePicture(&kPostPictureFile, &picture, &size))) return 0;
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& info = *gGop->Mode->Info;
  const UINTN textWidth = gTextColumns * kCellWidth;
  const UINTN textHeight = gTextRows * kCellHeight;
  const UINTN x = info.HorizontalResolution > textWidth ? (info.HorizontalResolution - textWidth) / 2 : 0;
  const UINTN y = info.VerticalResolution > textHeight ? (info.VerticalResolution - textHeight) / 2 : 0;
  UINTN width = 0, height = 0;
  if (EFI_ERROR(DrawPostImage(picture, size, kPlaceAt, static_cast<INT64>(x), static_cast<INT64>(y), FALSE, &width,
                              &height))) {
    height = 0;
  }
  IgnoreStatus(FreePoolAndClear(&picture));
  ClearBgrtDisplayedStatus();
  return (height + kCellHeight - 1) / kCellHeight;
}

// The screen as it was before the power-on password check, taken only once a prompt is about
// to cover it: a copy of the whole screen costs far more than a check that asks nothing.
struct KeptScreen {
  bool wanted = false;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels = nullptr;
  UINTN width = 0;
  UINTN height = 0;
};
KeptScreen gKeptScreen;

void FlushMessageRows(UINT64 first, UINT64 last) {
  if (!gMessageWindow.Placed || last < first) return;
  MarkScreenRowsDirty(first, last);
  FlushScreenBuffer();
}

}  // namespace

void ClearGraphicsScreen() {
  if (gGop == nullptr || gGop->Mode == nullptr || gGop->Mode->Info == nullptr) return;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL black{};
  IgnoreStatus(gGop->Blt(gGop, &black, EfiBltVideoFill, 0, 0, 0, 0, gGop->Mode->Info->HorizontalResolution,
                         gGop->Mode->Info->VerticalResolution, 0));
}

void InitPostScreen() {
  gPostScreenReady = TRUE;
  // Also when the power-on flow sets the screen up because a console came too late: a console
  // control that is there already switches between text and graphics from now on.
  gConsoleControl = ArrivedConsoleControl();
  LoadPlatformLanguages();
  gQuietBoot = ReadQuietBoot();
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (out != nullptr) {
    UINTN columns = 0, rows = 0;
    if (QueryConsoleSize(&columns, &rows)) {
      if (columns < gTextColumns && rows < gTextRows) {
        ReflowScreenBuffer(columns);
        gTextColumns = columns;
        gTextRows = rows;
      } else if (columns > gTextColumns && rows > gTextRows && gQuietBoot == 0) {
        IgnoreStatus(SelectTextModeForGrid());
      }
    }
  }
  if (gGop != nullptr && gQuietBoot != 0) {
    gPostStatus = kPostStatusLogo;
    SetConsoleMode(ConsoleControlScreenGraphics);
    DrawLogoScreenHook();
    gProgressBar.Drawable = TRUE;
    if (gProgressBar.SetUp) DrawProgressBar();
  }
  DebugPrint("setup: POST screen %llux%llu, %s\n", static_cast<unsigned long long>(gTextColumns),
             static_cast<unsigned long long>(gTextRows), gQuietBoot != 0 && gGop != nullptr ? "logo" : "text");
  if (out == nullptr) return;
  if (gQuietBoot == 0 || gGop == nullptr) {
    ClearGraphicsScreen();
    ClearBgrtDisplayedStatus();
    RedrawPostScreen();
  }
  PostScreenInitializedHook();
}

void CheckPostPasswordAndPollKeys() {
  gPostPasswordChecked = TRUE;
  IgnoreStatus(LoadBootOptionHotKeys());
  gKeptScreen = KeptScreen{gGop != nullptr};
  const BOOLEAN prompted = CheckPostPasswordHook();
  KeptScreen kept = gKeptScreen;
  gKeptScreen = KeptScreen{};
  if (prompted) {
    RestoreGraphicsScreen(kept.pixels, kept.width, kept.height);
  } else {
    IgnoreStatus(FreePoolAndClear(&kept.pixels));
  }
  if (gPostHotKeyTimer == nullptr && !EFI_ERROR(CreateTimerEvent(&gPostHotKeyTimer, PostHotKeyTimerCallback, nullptr,
                                                                 TimerPeriodic, kHotKeyPeriod, TPL_CALLBACK))) {
    IgnoreStatus(gBS->SignalEvent(gPostHotKeyTimer));
  }
}

void KeepPostScreenBeforePrompt() {
  if (!gKeptScreen.wanted || gKeptScreen.pixels != nullptr) return;
  gKeptScreen.pixels = SaveGraphicsScreen(&gKeptScreen.width, &gKeptScreen.height);
}

void RedrawPostScreen() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (out == nullptr) return;
  const bool booting = gPostStatus == kPostStatusBooting;
  if (gPostStatus < kPostStatusBootMenu) gPostStatus = kPostStatusTextScreen;
  SetConsoleMode(ConsoleControlScreenText);
  UINTN columns = 0, rows = 0;
  if (QueryConsoleSize(&columns, &rows) && columns > gTextColumns && rows > gTextRows) {
    IgnoreStatus(SelectTextModeForGrid());
  }
  ClearConsole();
  if (gPostStatus >= kPostStatusBootMenu) {
    ClearBgrtDisplayedStatus();
    return;
  }
  // The screen is cleared before the picture is drawn, never after.
  const UINT64 pictureRows = DrawPostPicture();
  if (booting) gPostStatus = kPostStatusBooting;
  PlaceMessageWindow(pictureRows);
  PostScreenRedrawnHook();
}

EFI_STATUS LeaveLogoScreen() {
  if (gPostTextEnabled == 0 || gQuietBoot == 0) return EFI_UNSUPPORTED;
  RefreshGopInterface();
  if (gGop == nullptr) return EFI_UNSUPPORTED;
  gQuietBoot = 0;
  ClearGraphicsScreen();
  ClearBgrtDisplayedStatus();
  MarkAllScreenRowsDirty();
  FlushScreenBuffer();
  RedrawPostScreen();
  return EFI_SUCCESS;
}

void ResetMessageWindow() {
  gMessageWindow = MESSAGE_WINDOW{0, 0, 0, 0, kStandardTextRows, kStandardTextColumns, FALSE};
}

void PlaceMessageWindow(UINT64 firstRow) {
  MESSAGE_WINDOW& w = gMessageWindow;
  if (!w.Placed && gScreenBuffer != nullptr) {
    const UINT64 written = w.CursorRow > w.Top ? w.CursorRow - w.Top : 0;
    const UINT64 room = gTextRows > firstRow ? gTextRows - firstRow : 0;
    // The oldest lines give way when the window is smaller than what was written.
    if (written > room) w.Top += written - room;
    if (firstRow != w.Top && w.CursorRow > w.Top) {
      const UINTN from = w.Top * gTextColumns;
      const UINTN to = firstRow * gTextColumns;
      const UINTN cells = (w.CursorRow - w.Top) * gTextColumns;
      memmove(&gScreenBuffer->Attributes[to], &gScreenBuffer->Attributes[from], cells);
      memmove(&gScreenBuffer->Characters[to], &gScreenBuffer->Characters[from], cells * sizeof(CHAR16));
      // What the move uncovered above the window is blank.
      for (UINTN i = from; i < to && i < from + cells; ++i) {
        gScreenBuffer->Attributes[i] = kBlankAttribute;
        gScreenBuffer->Characters[i] = u' ';
      }
    }
    const UINT64 lines = w.CursorRow > w.Top ? w.CursorRow - w.Top : 0;
    w.Top = firstRow;
    w.CursorRow = firstRow + lines;
    if (w.Bottom > gTextRows) w.Bottom = gTextRows;
    if (w.Right > gTextColumns) w.Right = gTextColumns;
  }
  w.Placed = TRUE;
  if (w.CursorRow > w.Top) FlushMessageRows(w.Top, w.CursorRow - 1);
}

void ScrollPostMessageWindow() {
  const MESSAGE_WINDOW& w = gMessageWindow;
  if (gScreenBuffer == nullptr || w.Top >= w.Bottom) return;
  const UINTN right = w.Right < gTextColumns ? w.Right : gTextColumns;
  if (w.Left >= right) return;
  for (UINT64 row = w.Top; row < w.Bottom && row + 1 < gTextRows; ++row) {
    const UINTN to = row * gTextColumns + w.Left;
    const UINTN from = to + gTextColumns;
    memcpy(&gScreenBuffer->Attributes[to], &gScreenBuffer->Attributes[from], right - w.Left);
    memcpy(&gScreenBuffer->Characters[to], &gScreenBuffer->Characters[from], (right - w.Left) * sizeof(CHAR16));
  }
  if (w.Bottom < gTextRows) {
    for (UINTN c = w.Left; c < right; ++c) gScreenBuffer->Characters[w.Bottom * gTextColumns + c] = u' ';
  }
}

EFI_STATUS PrintPostTextBody(const CHAR16* text, PostTextMode mode) {
  MESSAGE_WINDOW& w = gMessageWindow;
  if (text == nullptr || gScreenBuffer == nullptr) return EFI_SUCCESS;
  const bool window = mode == PostTextMode::Window;
  if (window && w.CursorRow > w.Bottom) {
    ScrollPostMessageWindow();
    w.CursorRow = w.Bottom;
    w.CursorColumn = w.Left;
  }
  const UINTN limit = window ? (w.Right < gTextColumns ? w.Right : gTextColumns) : gTextColumns;
  CHAR16* line = PoolAllocZeroArray<CHAR16>(gTextColumns + 1);
  if (line == nullptr) return EFI_SUCCESS;
  UINT64 row = w.CursorRow;
  UINT64 lastRow = 0;  // set by every pass of the loop below
  const CHAR16* p = text;
  for (;;) {
    const CHAR16* end = p;
    while (*end != 0 && *end != u'\r' && *end != u'\n') ++end;
    if (window && row >= gTextRows) {
      ScrollPostMessageWindow();
      row = gTextRows - 1;
    }
    const UINTN room = limit > w.CursorColumn ? limit - w.CursorColumn : 0;
    UINTN count = static_cast<UINTN>(end - p);
    if (count > gTextColumns) count = gTextColumns;
    memcpy(line, p, count * sizeof(CHAR16));
    line[count] = 0;
    const UINTN fit = CountCharsThatFit(line, room);
    line[fit] = 0;
    if (row < gTextRows) WriteScreenString(w.CursorColumn, row, line, gPostTextAttribute);
    w.CursorColumn += fit;
    lastRow = row;
    if (*end == 0) break;
    // CR LF is one line end; a lone CR goes back to the start of the same row.
    if (end[0] == u'\r' && end[1] == u'\n') {
      ++end;
      ++row;
    } else if (end[0] == u'\n') {
      ++row;
    }
    w.CursorColumn = 0;
    p = end + 1;
    if (*p == 0) break;
  }
  IgnoreStatus(FreePoolAndClear(&line));
  if (w.Placed) FlushMessageRows(w.Top, lastRow < gTextRows ? lastRow : gTextRows - 1);
  if (window) {
    w.CursorColumn = w.Left;
    w.CursorRow = lastRow + 1 < gTextRows ? lastRow + 1 : gTextRows;
  } else {
    w.CursorColumn %= gTextColumns;
    w.CursorRow = lastRow + 1;
    if (w.CursorRow > w.Bottom) {
      ScrollPostMessageWindow();
      w.CursorRow = w.Bottom;
    }
  }
  return EFI_SUCCESS;
}

void ReflowScreenBuffer(UINTN columns) {
  if (gScreenBuffer == nullptr || columns >= gTextColumns || columns == 0) return;
  const UINT64 rows = gMessageWindow.CursorRow < gTextRows ? gMessageWindow.CursorRow : gTextRows;
  for (UINT64 row = 0; row < rows; ++row) {
    memmove(&gScreenBuffer->Attributes[row * columns], &gScreenBuffer->Attributes[row * gTextColumns], columns);
    memmove(&gScreenBuffer->Characters[row * columns], &gScreenBuffer->Characters[row * gTextColumns],
            columns * sizeof(CHAR16));
  }
  for (UINTN i = rows * columns; i < kScreenCells; ++i) {
    gScreenBuffer->Characters[i] = u' ';
    gScreenBuffer->Attributes[i] = kBlankAttribute;
  }
}
