#include "engine/core/text/page_area_layout.h"

namespace {

constexpr PAGE_AREA_LAYOUT Area(PageAreaKind kind, UINT8 width, UINT8 height, UINT8 top, UINT8 left, UINT8 foreground,
                                UINT8 background) {
  return {kind, 1, 0, {}, width, height, top, left, foreground, background, {}};
}

}  // namespace

const PAGE_AREA_LAYOUT gPageAreaLayout100x31[kPageAreaCount] = {
    Area(PageAreaKind::TitleLine, 100, 1, 0, 0, 0x0F, 0x10),
    Area(PageAreaKind::PageTabs, 100, 1, 1, 0, 0x07, 0x10),
    Area(PageAreaKind::Controls, 64, 26, 3, 1, 0x01, 0x70),
    Area(PageAreaKind::Help, 32, 11, 3, 67, 0x01, 0x70),
    Area(PageAreaKind::KeyLegend, 32, 13, 16, 67, 0x01, 0x70),
    Area(PageAreaKind::BottomLine, 100, 1, 30, 0, 0x07, 0x10),
};

const PAGE_AREA_LAYOUT gPageAreaLayout80x24[kPageAreaCount] = {
    Area(PageAreaKind::TitleLine, 80, 1, 0, 0, 0x0F, 0x10),   Area(PageAreaKind::PageTabs, 80, 1, 1, 0, 0x07, 0x10),
    Area(PageAreaKind::Controls, 51, 20, 3, 1, 0x01, 0x70),   Area(PageAreaKind::Help, 25, 9, 3, 54, 0x01, 0x70),
    Area(PageAreaKind::KeyLegend, 25, 9, 13, 54, 0x01, 0x70), Area(PageAreaKind::BottomLine, 80, 1, 23, 0, 0x07, 0x10),
};

const PAGE_AREA_LAYOUT* gPageAreaLayout = gPageAreaLayout80x24;

const PAGE_AREA_LAYOUT* FindPageArea(PageAreaKind kind) {
  for (UINTN i = 0; i < kPageAreaCount; ++i) {
    if (gPageAreaLayout[i].Kind == kind) return &gPageAreaLayout[i];
  }
  return nullptr;
}
