#pragma once
// The front end's three fonts, read from the firmware volumes by file GUID in this order.
// Labels find a font by GUID here and fall back to the first one loaded.

#include "platform/uefi/types.h"
#include "toolkit/gfx/font.h"

struct FONT_ENTRY {
  EFI_GUID file;
  void* data;  // pool; the typeface reads it in place
  UINTN size;
  gfx::Typeface* typeface;
};
inline constexpr UINT32 kFontSlots = 3;
struct FONT_TABLE {
  FONT_ENTRY entries[kFontSlots];
  UINT16 count;
};
extern FONT_TABLE gFontTable;

// A font that no volume has is skipped; the labels then use the first one loaded.
EFI_STATUS LoadFrontEndFonts();
void FreeFrontEndFonts();
