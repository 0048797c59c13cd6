#pragma once
// The HII font protocol with a made-up font: every glyph is 19 pixels high, 8 wide, or 16
// for the wide characters from U+2E80 on, and its ink is a box with a pattern drawn from
// the character code, so different text gives different pixels. Characters can be taken
// out of the font to exercise the missing-glyph paths.

#include <set>

#include "platform/uefi/hii_string_package.h"
#include "tests/fake/bound_protocol.h"
#include "tests/fake/pool.h"

class FakeHiiFont {
 public:
  static constexpr UINT16 kHeight = 19;
  static constexpr UINT16 kNarrow = 8;
  static constexpr UINT16 kWide = 16;
  static constexpr UINTN kBaseline = 15;
  static constexpr CHAR16 kReplacement = 0xFFFD;

  explicit FakeHiiFont(FakePool& pool);
  FakeHiiFont(const FakeHiiFont&) = delete;
  FakeHiiFont& operator=(const FakeHiiFont&) = delete;

  EFI_HII_FONT_PROTOCOL* Protocol() { return &bound_.protocol; }

  EFI_STATUS GetGlyph(CHAR16 character, const EFI_FONT_DISPLAY_INFO* info, EFI_IMAGE_OUTPUT** blt, UINTN* baseline);
  EFI_STATUS StringToImage(EFI_HII_OUT_FLAGS flags, const CHAR16* string, const EFI_FONT_DISPLAY_INFO* info,
                           EFI_IMAGE_OUTPUT** blt, UINTN x, UINTN y, EFI_HII_ROW_INFO** rows, UINTN* rowCount,
                           UINTN* columns);

  // Test side.
  void RemoveGlyph(CHAR16 character) { missing_.insert(character); }
  void RestoreGlyph(CHAR16 character) { missing_.erase(character); }
  bool HasGlyph(CHAR16 character) const { return !missing_.contains(character); }
  static UINT16 WidthOf(CHAR16 character) { return character >= 0x2E80 ? kWide : kNarrow; }
  // Whether pixel (x, y) of a character's glyph is ink.
  static bool Ink(CHAR16 character, UINTN x, UINTN y);

 private:
  EFI_STATUS NewImage(UINT16 width, UINT16 height, EFI_IMAGE_OUTPUT** image);
  void Draw(CHAR16 character, const EFI_FONT_DISPLAY_INFO* info, bool transparent, EFI_IMAGE_OUTPUT& image, UINTN x,
            UINTN y) const;

  BoundProtocol<EFI_HII_FONT_PROTOCOL, FakeHiiFont> bound_;
  FakePool& pool_;
  std::set<CHAR16> missing_;
};
