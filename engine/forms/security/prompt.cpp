#include "engine/forms/security/prompt.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_services.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/forms/security/access.h"
#include "engine/forms/security/password.h"
#include "platform/base/owners.h"
#include "platform/protocols/key_code.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/graphics_output.h"
#include "platform/uefi/simple_text.h"
#include "string_ids.h"

namespace {

constexpr CHAR16 kEnter = u'\r';
constexpr CHAR16 kBackspace = 0x08;
constexpr UINTN kMinimumPromptWidth = 20;
// A text cell of the console's narrow glyphs, in pixels (UEFI's EFI_GLYPH_WIDTH and _HEIGHT).
constexpr UINTN kGlyphWidth = 8;
constexpr UINTN kGlyphHeight = 19;

// The grid's first pixel on the screen that shows it, and that screen's size.
struct GRID_ON_SCREEN {
  UINTN x, y, width, height;
};
// Between two looks at an empty keyboard.
constexpr UINTN kKeyPollMicroseconds = 1000;

void ResetConsoleInput() {
  if (gST->ConIn != nullptr) IgnoreStatus(gST->ConIn->Reset(gST->ConIn, FALSE));
}

// The grid follows the console; a console that does not answer is taken as 80 x 24.
void SwitchToTextGrid() {
  if (gConsoleControl != nullptr) IgnoreStatus(gConsoleControl->SetMode(gConsoleControl, ConsoleControlScreenText));
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  UINTN columns = 0, rows = 0;
  if (QueryConsoleSize(&columns, &rows) && (columns != gTextColumns || rows != gTextRows)) {
    IgnoreStatus(SelectTextModeForGrid());
  }
  // The console draws its cursor over what is there and takes it away the same way: put away
  // after the screen is cleared behind the console's back, it would leave its mark.
  IgnoreStatus(out->EnableCursor(out, FALSE));
  ClearGraphicsScreen();
  FlushScreenBuffer();
}

// The pixel where the console draws its first cell on one screen: the first lit pixel of the
// marker cell, on a screen that is black around it.
constexpr UINTN kMarkerAttribute = 0x70;   // light grey cell
constexpr UINTN kClearedAttribute = 0x07;  // light grey on black: a blank is black
constexpr UINT8 kLit = 0x40;

bool FindMarker(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop, GRID_ON_SCREEN* grid) {
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = gop->Mode != nullptr ? gop->Mode->Info : nullptr;
  if (info == nullptr || info->HorizontalResolution == 0 || info->VerticalResolution == 0) return false;
  const UINTN width = info->HorizontalResolution;
  const UINTN height = info->VerticalResolution;
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> screen(PoolAllocZeroArray<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>(width * height));
  if (!screen || EFI_ERROR(gop->Blt(gop, screen.Get(), EfiBltVideoToBltBuffer, 0, 0, 0, 0, width, height, 0))) {
    return false;
  }
  for (UINTN i = 0; i < width * height; ++i) {
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& p = screen.Get()[i];
    if (p.Red > kLit || p.Green > kLit || p.Blue > kLit) {
      *grid = {i % width, i / width, width, height};
      return true;
    }
  }
  return false;
}

// Where the text grid stands on the screen that shows it: a light grey cell is written at the
// grid's corner of the cleared screen and looked for on each screen of the machine. The
// consoles' own Graphics Output may keep the size it had when it started, so only screens
// with a device path are read.
bool FindGridOnScreen(GRID_ON_SCREEN* grid) {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_GRAPHICS_OUTPUT_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    return false;
  }
  PoolPtr<EFI_HANDLE> owned(handles);
  // The cursor is off (the grid was just cleared), so it leaves no mark where the marker was.
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  const auto writeCorner = [out](UINTN attribute, const CHAR16* cell) {
    IgnoreStatus(out->SetAttribute(out, attribute));
    IgnoreStatus(out->SetCursorPosition(out, 0, 0));
    IgnoreStatus(out->OutputString(out, const_cast<CHAR16*>(cell)));
  };
  writeCorner(kMarkerAttribute, u" ");
  bool found = false;
  for (UINTN i = 0; i < count && !found; ++i) {
    if (HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handles[i]) == nullptr) continue;
    if (auto* gop = HandleProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>(handles[i])) found = FindMarker(gop, grid);
  }
  // The corner as the cleared screen had it.
  writeCorner(kClearedAttribute, u" ");
  return found;
}

// Moves a box of `span` cells from the grid's middle to the screen's: the firmware's console may
// centre its grid for another resolution than the one shown, and then the grid's middle is
// off the screen's.
void CentreOnScreen(UINTN* box, UINTN* entry, UINTN span, UINTN cells, UINTN cellSize, UINTN origin, UINTN screen) {
  const INT64 shift = PromptCentringShift(static_cast<INT64>(origin), cells, cellSize, screen);
  const INT64 last = static_cast<INT64>(cells > span ? cells - span : 0);
  INT64 moved = static_cast<INT64>(*box) + shift;
  moved = moved < 0 ? 0 : (moved > last ? last : moved);
  *entry = *entry + static_cast<UINTN>(moved) - *box;
  *box = static_cast<UINTN>(moved);
}

void ShowCursorAt(UINTN column, UINTN row) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  IgnoreStatus(out->SetCursorPosition(out, column, row));
  IgnoreStatus(out->EnableCursor(out, TRUE));
}

// Stars for the typed characters, blanks for the rest of the field; the cells keep the
// field's colours.
void DrawMaskedField(UINTN typed, UINTN maximum, UINTN column, UINTN row) {
  CHAR16 cells[kMaxTextColumns + 1] = {};
  const UINTN width = maximum < kMaxTextColumns ? maximum : kMaxTextColumns;
  for (UINTN i = 0; i < width; ++i) cells[i] = i < typed ? u'*' : u' ';
  WriteScreenString(column, row, cells, 0);
  MarkScreenRowsDirty(row, row);
  FlushScreenBuffer();
  const UINTN cursor = typed < width ? typed : (width > 0 ? width - 1 : 0);
  ShowCursorAt(column + cursor, row);
}

EFI_STATUS WaitForKeyCode(KEY_CODE_PROTOCOL* keyboard, KEY_CODE_DATA* key) {
  for (;;) {
    const EFI_STATUS status = keyboard->ReadKeyCode(keyboard, key);
    if (status == EFI_NOT_READY) {
      IgnoreStatus(gBS->Stall(kKeyPollMicroseconds));
      continue;
    }
    if (EFI_ERROR(status)) return status;
    const bool bareShift =
        (key->ToggleState & toggle_state::kKeyStateExposed) != 0 && key->ScanCode == 0 && key->UnicodeChar == 0;
    if (!bareShift) return EFI_SUCCESS;
  }
}

void WaitForEnter() {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* in = gST->ConIn;
  if (in == nullptr) return;
  for (;;) {
    EFI_INPUT_KEY key = {};
    const EFI_STATUS status = in->ReadKeyStroke(in, &key);
    if (!EFI_ERROR(status) && key.UnicodeChar == kEnter) return;
    if (status == EFI_NOT_READY) IgnoreStatus(gBS->Stall(kKeyPollMicroseconds));
  }
}

// A platform that replaced the POST user interface gets the prompt's building blocks too,
// with the same arguments; its answers are passed back.
using DrawPromptBoxSlot = EFI_STATUS(EFIAPI*)(UINT16 titleId, UINTN width, UINTN* column, UINTN* row);
using ShowPromptMessageSlot = EFI_STATUS(EFIAPI*)(UINTN width, UINT16 stringId, UINTN column, UINTN row, BOOLEAN wait);
using ReadMaskedEntrySlot = EFI_STATUS(EFIAPI*)(CHAR16* buffer, UINTN maximum, UINTN column, UINTN row);

template <typename Slot>
Slot OverrideSlot(void* POST_UI_OVERRIDE_PROTOCOL::*member) {
  if (EFI_ERROR(ConnectUiOverride()) || gUiOverride == nullptr || gUiOverride->*member == nullptr) return nullptr;
  return reinterpret_cast<Slot>(gUiOverride->*member);
}

}  // namespace

INT64 PromptCentringShift(INT64 origin, UINTN cells, UINTN cellSize, UINTN screen) {
  if (cellSize == 0) return 0;
  // Twice the distance from the grid's middle to the screen's, rounded to whole cells.
  const INT64 twice = static_cast<INT64>(screen) - 2 * origin - static_cast<INT64>(cells * cellSize);
  const INT64 cell2 = static_cast<INT64>(2 * cellSize);
  return (twice + (twice < 0 ? -static_cast<INT64>(cellSize) : static_cast<INT64>(cellSize))) / cell2;
}

void ReportPromptStatus(UINT32 type, UINT32 value) {
  auto* codes = LocateProtocol<EFI_STATUS_CODE_PROTOCOL>();
  if (codes != nullptr) IgnoreStatus(codes->ReportStatusCode(type, value, 0, nullptr, nullptr));
}

EFI_STATUS DrawPromptBox(UINT16 titleId, UINTN width, UINTN* column, UINTN* row) {
  if (auto slot = OverrideSlot<DrawPromptBoxSlot>(&POST_UI_OVERRIDE_PROTOCOL::DrawPromptBox)) {
    return slot(titleId, width, column, row);
  }
  if (gST->ConOut == nullptr || gScreenBuffer == nullptr) return EFI_NOT_READY;
  SwitchToTextGrid();
  CHAR16* title = GetLocalizedString(EngineStringsHandle(), titleId, nullptr);
  UINTN boxWidth = width + 4;
  const UINTN titleColumns = title != nullptr ? TextColumnsOf(title) : 0;
  if (boxWidth < titleColumns + 6) boxWidth = titleColumns + 6;
  const UINTN widest = gTextColumns - 2;
  UINTN lines = 1;
  if (boxWidth >= widest) {
    lines = (boxWidth + widest - 1) / widest;
    boxWidth = widest;
  }
  UINTN boxRow = (gTextRows - 5) / 2;
  UINTN boxColumn = (gTextColumns - boxWidth - 2) / 2;
  *column = (gTextColumns - boxWidth) / 2 + 1;
  *row = boxRow + lines + 1;
  GRID_ON_SCREEN grid = {};
  if (FindGridOnScreen(&grid)) {
    DebugPrint("setup: prompt grid at %u,%u of %ux%u\n", static_cast<unsigned>(grid.x), static_cast<unsigned>(grid.y),
               static_cast<unsigned>(grid.width), static_cast<unsigned>(grid.height));
    CentreOnScreen(&boxColumn, column, boxWidth, gTextColumns, kGlyphWidth, grid.x, grid.width);
    CentreOnScreen(&boxRow, row, lines + 4, gTextRows, kGlyphHeight, grid.y, grid.height);
  }
  FillScreenRect(boxColumn, boxRow, boxWidth, lines + 4, kPromptBoxAttribute);
  DrawBoxFrame(boxColumn, boxRow, boxWidth, lines + 4);
  if (title != nullptr) DrawWrappedText(boxColumn + 2, boxRow, boxWidth - 3, lines, title, 0);
  IgnoreStatus(FreePoolAndClear(&title));
  MarkScreenRowsDirty(boxRow, boxRow + lines + 3);
  FlushScreenBuffer();
  return EFI_SUCCESS;
}

EFI_STATUS ShowPromptMessage(UINTN width, UINT16 stringId, UINTN column, UINTN row, BOOLEAN wait) {
  if (auto slot = OverrideSlot<ShowPromptMessageSlot>(&POST_UI_OVERRIDE_PROTOCOL::ShowPromptMessage)) {
    return slot(width, stringId, column, row, wait);
  }
  if (gST->ConOut == nullptr) return EFI_NOT_READY;
  FillScreenRect(column, row, width, 1, kPromptBoxAttribute);
  CHAR16* text = GetLocalizedString(EngineStringsHandle(), stringId, nullptr);
  if (text != nullptr) WriteScreenString(column, row, text, 0);
  IgnoreStatus(FreePoolAndClear(&text));
  MarkScreenRowsDirty(row, row);
  FlushScreenBuffer();
  if (wait) {
    WaitForEnter();
    FillScreenRect(column, row, width, 1, kPromptBoxAttribute);
    MarkScreenRowsDirty(row, row);
    FlushScreenBuffer();
  }
  return EFI_SUCCESS;
}

EFI_STATUS ReadMaskedEntry(CHAR16* buffer, UINTN maximum, UINTN column, UINTN row) {
  if (auto slot = OverrideSlot<ReadMaskedEntrySlot>(&POST_UI_OVERRIDE_PROTOCOL::ReadMaskedEntry)) {
    return slot(buffer, maximum, column, row);
  }
  WipeMemory(buffer, (maximum + 1) * sizeof(CHAR16));
  KEY_CODE_PROTOCOL* keyboard = HandleProtocol<KEY_CODE_PROTOCOL>(gST->ConsoleInHandle);
  if (keyboard == nullptr) return EFI_NOT_READY;
  FillScreenRect(column, row, maximum, 1, kPromptFieldAttribute);
  DrawMaskedField(0, maximum, column, row);

  UINTN typed = 0;
  KEY_CODE_DATA key = {};
  EFI_STATUS result = EFI_NOT_READY;
  while (result == EFI_NOT_READY) {
    const EFI_STATUS read = WaitForKeyCode(keyboard, &key);
    if (EFI_ERROR(read)) {
      result = read;
      break;
    }
    const CHAR16 character = key.UnicodeChar;
    if (key.ScanCode == scan_code::kEscape && character == 0) {
      ResetConsoleInput();
      WipeMemory(buffer, (maximum + 1) * sizeof(CHAR16));
      typed = 0;
      result = EFI_ABORTED;
    } else if (key.ScanCode == 0 && character == 0) {
      KeyRejectedHook();
    } else if (character == kBackspace) {
      if (typed > 0) buffer[--typed] = 0;
    } else if (character == kEnter) {
      ResetConsoleInput();
      result = EFI_SUCCESS;
    } else if (character >= 0x20 && character <= 0x7E && typed < maximum) {
      buffer[typed++] = character;
    }
    DrawMaskedField(typed, maximum, column, row);
  }
  WipeMemory(&key, sizeof(key));
  return result;
}

UINT32 PromptPostPassword(void*, UINTN* attempts) {
  IgnoreStatus(SignalProtocolEvent(&kPasswordPromptStartedGuid));
  DebugPrint("setup: password prompt, %u attempts\n", static_cast<unsigned>(*attempts));
  ReportPromptStatus(EFI_PROGRESS_CODE, kPasswordPromptProgressCode);
  CheckPostHotKeysHook(nullptr, 0);
  ResetConsoleInput();
  SCREEN_BUFFER* saved = SaveTextScreen();

  UINTN width = GetStringColumns(gEngineHiiHandle, Str::InvalidPassword);
  if (width < kMinimumPromptWidth) width = kMinimumPromptWidth;
  UINTN column = 0, row = 0;
  UINT32 granted = 0;
  UINT32 installed = 0;
  if (!EFI_ERROR(DrawPromptBox(Str::EnterPassword, width, &column, &row))) {
    PasswordEntry entry;
    while (*attempts != 0) {
      const EFI_STATUS read = ReadMaskedEntry(entry.Data(), kPasswordChars, column, row);
      // Esc starts again without using an attempt; only an override times out.
      if (read == EFI_ABORTED) continue;
      if (EFI_ERROR(read)) break;
      const PasswordStore store;
      installed = store.Installed();
      granted = MatchPasswordEntry(entry, store.Bytes()) & installed;
      entry.Clear();
      if (granted != 0) break;
      IgnoreStatus(ShowPromptMessage(kMinimumPromptWidth, Str::InvalidPassword, column, row, *attempts != 1));
      --*attempts;
    }
  }

  UINT32 level = kAccessNone;
  if (granted != 0) {
    ClearTextScreen();
    FlushScreenBuffer();
    level = (installed & kAdminPasswordInstalled) != 0 ? granted : kAccessAdministrator;
    IgnoreStatus(SetSystemAccessLevel(level));
    DebugPrint("setup: password accepted, access level %u\n", level);
    IgnoreStatus(
        SignalProtocolEvent(level == kAccessAdministrator ? &kPasswordAdminGrantedGuid : &kPasswordUserGrantedGuid));
  } else {
    IgnoreStatus(SignalProtocolEvent(&kPasswordFailedGuid));
    DebugPrint("setup: password refused\n");
    ReportPromptStatus(kErrorCodeMajor, kPasswordFailedErrorCode);
    IgnoreStatus(ShowPromptMessage(kMinimumPromptWidth, Str::InvalidPassword, column, row, FALSE));
  }
  IgnoreStatus(SignalProtocolEvent(&kPasswordPromptEndedGuid));
  RestoreTextScreen(saved);
  return level;
}
