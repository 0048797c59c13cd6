// The text boot menu ("BBS MENU"): a framed window of at most eight entries drawn in the
// engine's screen buffer, moved with Up and Down, chosen with Enter, left with Esc.

#include <string.h>

#include "engine/core/boot/boot_menu.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/strings.h"
#include "platform/protocols/key_code.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINTN kFrameColumn = 17, kFrameWidth = 35;
constexpr UINTN kTitleColumn = 30, kTitleRow = 8;
constexpr UINTN kNameColumn = 20, kFirstRow = 10;
constexpr UINTN kMarkColumn = 50, kJointColumn = 51;
constexpr UINTN kVisibleRows = 8;
constexpr UINTN kRowClearWidth = 43;
constexpr UINTN kLongestName = 28, kShortenedTo = 25;
constexpr CHAR16 kJointLeft = 0x251C, kJointRight = 0x2524, kMarkUp = 0x25B2, kMarkDown = 0x25BC;

enum class Marks : UINT8 { AfterDown = 0, AfterUp = 1, Initial = 2 };

struct MenuState {
  UINTN visible;
  UINTN selection = 0;
  // The entry on the window's top row and the row of the highlight within the window.
  UINTN top = 0;
  UINTN highlightRow = 0;
};

void PutAt(UINTN column, UINTN row, CHAR16 character) {
  if (column < gTextColumns && row < gTextRows) PutScreenChar(character, row * gTextColumns + column);
}

void DrawName(UINTN entry, UINTN row, UINT8 attribute) {
  static const CHAR16 kBlank[kRowClearWidth + 1] = u"                                           ";
  WriteScreenString(kNameColumn, row, kBlank, 0);
  if (entry < gBootNowCount && gBootNowList[entry].Name != nullptr) {
    WriteScreenString(kNameColumn, row, gBootNowList[entry].Name, attribute);
  }
}

void DrawMarks(const MenuState& menu, Marks mode) {
  if (gBootNowCount <= kVisibleRows) return;
  const UINTN downRow = menu.visible + kFirstRow - 1;
  bool up = false, down = false;
  switch (mode) {
    case Marks::Initial:
      down = true;
      break;
    case Marks::AfterDown:
      down = menu.selection < menu.visible || menu.selection != gBootNowCount - 1;
      up = menu.selection >= menu.visible;
      break;
    case Marks::AfterUp:
      up = menu.selection >= gBootNowCount - menu.visible || menu.selection != 0;
      down = menu.selection < gBootNowCount - menu.visible;
      break;
  }
  if (up && kFirstRow < gTextRows) PutAt(kMarkColumn, kFirstRow, kMarkUp);
  if (down && downRow < gTextRows) PutAt(kMarkColumn, downRow, kMarkDown);
}

void DrawWindow(const MenuState& menu, Marks mode) {
  for (UINTN i = 0; i < menu.visible; ++i) {
    const UINTN entry = menu.top + i;
    DrawName(entry, kFirstRow + i, entry == menu.selection ? kWhiteAttribute : kBlankAttribute);
  }
  DrawBoxFrame(kFrameColumn, kFirstRow - 1, kFrameWidth, menu.visible + 2);
  if (gTextRows > kFirstRow - 1) {
    PutAt(kJointColumn, kFirstRow - 1, kJointRight);
    PutAt(kFrameColumn, kFirstRow - 1, kJointLeft);
  }
  DrawMarks(menu, mode);
  MarkAllScreenRowsDirty();
}

// Names longer than the window takes are cut in their own buffers.
void ShortenBootMenuNames() {
  for (UINTN i = 0; i < gBootNowCount; ++i) {
    auto* name = const_cast<CHAR16*>(gBootNowList[i].Name);
    if (name == nullptr || StringLength(name) <= kLongestName) continue;
    memcpy(name + kShortenedTo, u"...", 4 * sizeof(CHAR16));
  }
}

EFI_INPUT_KEY NextKey() {
  EFI_INPUT_KEY key = {};
  while (!EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &key))) {
  }
  UINTN index = 0;
  for (;;) {
    IgnoreStatus(gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &index));
    if (!EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &key))) return key;
  }
}

}  // namespace

void ShowTextBootMenu() {
  if (gST->ConOut == nullptr || gST->ConIn == nullptr) return;
  IgnoreStatus(SelectTextModeForGrid());
  ClearGraphicsScreen();
  ClearTextScreen();
  if (EFI_ERROR(AllocScreenBuffers())) return;
  ShortenBootMenuNames();
  MenuState menu;
  menu.visible = gBootNowCount < kVisibleRows ? gBootNowCount : kVisibleRows;
  WriteScreenString(kTitleColumn, kTitleRow, u"BBS MENU", kWhiteAttribute);
  DrawBoxFrame(kFrameColumn, kTitleRow - 1, kFrameWidth, 3);
  DrawWindow(menu, Marks::Initial);
  IgnoreStatus(gST->ConOut->SetCursorPosition(gST->ConOut, kNameColumn, kFirstRow));
  FlushScreenBuffer();
  for (;;) {
    const EFI_INPUT_KEY key = NextKey();
    if (key.ScanCode == scan_code::kEscape) {
      gBootMenuChoice = 0;
      BeforeBootHook();
      return;
    }
    if (key.UnicodeChar == u'\r') {
      gBootMenuChoice = static_cast<UINT16>(menu.selection);
      FlushScreenBuffer();
      return;
    }
    if (key.ScanCode == scan_code::kUp && menu.selection > 0) {
      --menu.selection;
      if (menu.highlightRow == 0) {
        --menu.top;
      } else {
        --menu.highlightRow;
      }
      DrawWindow(menu, Marks::AfterUp);
    } else if (key.ScanCode == scan_code::kDown && menu.selection + 1 < gBootNowCount) {
      ++menu.selection;
      if (menu.highlightRow + 1 == menu.visible) {
        ++menu.top;
      } else {
        ++menu.highlightRow;
      }
      DrawWindow(menu, Marks::AfterDown);
    }
    FlushScreenBuffer();
  }
}
