#include "tests/fake/hii_font.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string_view>

namespace {
using Bound = BoundProtocol<EFI_HII_FONT_PROTOCOL, FakeHiiFont>;

constexpr EFI_GRAPHICS_OUTPUT_BLT_PIXEL kDefaultInk = {0xFF, 0xFF, 0xFF, 0};
constexpr EFI_GRAPHICS_OUTPUT_BLT_PIXEL kDefaultPaper = {0, 0, 0, 0};

EFI_STATUS EFIAPI StringToImageService(const EFI_HII_FONT_PROTOCOL* self, EFI_HII_OUT_FLAGS flags,
                                       EFI_CONST_STRING string, const EFI_FONT_DISPLAY_INFO* info,
                                       EFI_IMAGE_OUTPUT** blt, UINTN x, UINTN y, EFI_HII_ROW_INFO** rows,
                                       UINTN* rowCount, UINTN* columns) {
  return Bound::From(self).StringToImage(flags, string, info, blt, x, y, rows, rowCount, columns);
}
EFI_STATUS EFIAPI GetGlyphService(const EFI_HII_FONT_PROTOCOL* self, CHAR16 character,
                                  const EFI_FONT_DISPLAY_INFO* info, EFI_IMAGE_OUTPUT** blt, UINTN* baseline) {
  return Bound::From(self).GetGlyph(character, info, blt, baseline);
}

bool LineBreak(CHAR16 character) { return character == u'\r' || character == u'\n'; }
}  // namespace

FakeHiiFont::FakeHiiFont(FakePool& pool) : pool_(pool) {
  bound_.owner = this;
  bound_.protocol.StringToImage = StringToImageService;
  bound_.protocol.GetGlyph = GetGlyphService;
}

bool FakeHiiFont::Ink(CHAR16 character, UINTN x, UINTN y) {
  if (character == u' ' || y < 2 || y > 16) return false;
  const UINTN right = WidthOf(character) - 2;
  if (x < 1 || x > right) return false;
  if (x == 1 || x == right || y == 2 || y == 16) return true;
  const UINT32 hash = (character * 2654435761u) ^ static_cast<UINT32>(y * 40503u);
  return (hash >> (x % 29)) & 1;
}

EFI_STATUS FakeHiiFont::NewImage(UINT16 width, UINT16 height, EFI_IMAGE_OUTPUT** image) {
  void* output = nullptr;
  RETURN_IF_ERROR(pool_.Allocate(EfiBootServicesData, sizeof(EFI_IMAGE_OUTPUT), &output));
  void* bitmap = nullptr;
  const EFI_STATUS status =
      pool_.Allocate(EfiBootServicesData, UINTN{width} * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL), &bitmap);
  if (EFI_ERROR(status)) {
    IgnoreStatus(pool_.Free(output));
    return status;
  }
  *image = static_cast<EFI_IMAGE_OUTPUT*>(output);
  (*image)->Width = width;
  (*image)->Height = height;
  (*image)->Image.Bitmap = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(bitmap);
  return EFI_SUCCESS;
}

void FakeHiiFont::Draw(CHAR16 character, const EFI_FONT_DISPLAY_INFO* info, bool transparent, EFI_IMAGE_OUTPUT& image,
                       UINTN x, UINTN y) const {
  const auto ink = info != nullptr ? info->ForegroundColor : kDefaultInk;
  const auto paper = info != nullptr ? info->BackgroundColor : kDefaultPaper;
  for (UINTN row = 0; row < kHeight && y + row < image.Height; ++row) {
    for (UINTN column = 0; column < WidthOf(character) && x + column < image.Width; ++column) {
      const bool inked = Ink(character, column, row);
      if (!inked && transparent) continue;
      image.Image.Bitmap[(y + row) * image.Width + x + column] = inked ? ink : paper;
    }
  }
}

// An unknown character gets the replacement glyph and a warning; without that glyph too,
// there is nothing to give.
EFI_STATUS FakeHiiFont::GetGlyph(CHAR16 character, const EFI_FONT_DISPLAY_INFO* info, EFI_IMAGE_OUTPUT** blt,
                                 UINTN* baseline) {
  if (blt == nullptr || *blt != nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS result = EFI_SUCCESS;
  if (!HasGlyph(character)) {
    if (!HasGlyph(kReplacement)) return EFI_NOT_FOUND;
    character = kReplacement;
    result = EFI_WARN_UNKNOWN_GLYPH;
  }
  RETURN_IF_ERROR(NewImage(WidthOf(character), kHeight, blt));
  Draw(character, info, false, **blt, 0, 0);
  if (baseline != nullptr) *baseline = kBaseline;
  return result;
}

EFI_STATUS FakeHiiFont::StringToImage(EFI_HII_OUT_FLAGS flags, const CHAR16* string, const EFI_FONT_DISPLAY_INFO* info,
                                      EFI_IMAGE_OUTPUT** blt, UINTN x, UINTN y, EFI_HII_ROW_INFO** rows,
                                      UINTN* rowCount, UINTN* columns) {
  if (string == nullptr || blt == nullptr || (rows != nullptr && rowCount == nullptr)) return EFI_INVALID_PARAMETER;
  if (flags & EFI_HII_DIRECT_TO_SCREEN) {
    ADD_FAILURE() << "StringToImage straight to the screen needs a graphics output, which the fake lacks";
    return EFI_UNSUPPORTED;
  }
  // The glyph each character draws with (0 for none), and the line's width.
  const std::u16string_view text(string);
  std::u16string drawn;
  UINTN width = 0;
  for (CHAR16 character : text) {
    CHAR16 glyph = character;
    if (LineBreak(character)) {
      glyph = 0;
    } else if (!HasGlyph(character)) {
      glyph = (flags & EFI_HII_IGNORE_IF_NO_GLYPH) || !HasGlyph(kReplacement) ? 0 : kReplacement;
    }
    drawn += glyph;
    if (glyph != 0) width += WidthOf(glyph);
  }
  if (width > 0xFFFF) return EFI_INVALID_PARAMETER;
  const bool created = *blt == nullptr;
  if (created) RETURN_IF_ERROR(NewImage(static_cast<UINT16>(width), kHeight, blt));
  EFI_IMAGE_OUTPUT& image = **blt;
  UINTN pen = x;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (columns != nullptr) columns[i] = pen;
    if (drawn[i] == 0) continue;
    Draw(drawn[i], info, (flags & EFI_HII_OUT_FLAG_TRANSPARENT) != 0, image, pen, y);
    pen += WidthOf(drawn[i]);
  }
  if (rowCount != nullptr) *rowCount = 1;
  if (rows != nullptr) {
    void* row = nullptr;
    const EFI_STATUS status = pool_.Allocate(EfiBootServicesData, sizeof(EFI_HII_ROW_INFO), &row);
    if (EFI_ERROR(status)) {
      if (created) {
        IgnoreStatus(pool_.Free(image.Image.Bitmap));
        IgnoreStatus(pool_.Free(*blt));
        *blt = nullptr;
      }
      return status;
    }
    *rows = static_cast<EFI_HII_ROW_INFO*>(row);
    **rows = EFI_HII_ROW_INFO{0, text.empty() ? 0 : text.size() - 1, kHeight, width, kBaseline};
  }
  return EFI_SUCCESS;
}
