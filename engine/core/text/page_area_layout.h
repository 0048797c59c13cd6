#pragma once
// Where the text browser's page areas lie on the two text grids: title line, page tabs,
// controls, help, key legend and bottom line.

#include "platform/uefi/types.h"

enum class PageAreaKind : UINT32 { Controls = 0, TitleLine = 1, Help = 2, KeyLegend = 3, PageTabs = 4, BottomLine = 5 };

struct PAGE_AREA_LAYOUT {
  PageAreaKind Kind;
  UINT8 Visible;
  // Insets the area's text by one cell on each side.
  UINT8 Framed;
  UINT8 Reserved6[2];
  UINT8 Width;
  UINT8 Height;
  UINT8 Top;
  UINT8 Left;
  UINT8 Foreground;
  UINT8 Background;
  UINT8 Reserved14[6];
};
static_assert(sizeof(PAGE_AREA_LAYOUT) == 20);

inline constexpr UINTN kPageAreaCount = 6;
extern const PAGE_AREA_LAYOUT gPageAreaLayout100x31[kPageAreaCount];
extern const PAGE_AREA_LAYOUT gPageAreaLayout80x24[kPageAreaCount];
// The table of the current grid; InitTextBrowserLayout switches it.
extern const PAGE_AREA_LAYOUT* gPageAreaLayout;

// The first row of the current table with the kind, or NULL.
const PAGE_AREA_LAYOUT* FindPageArea(PageAreaKind kind);
