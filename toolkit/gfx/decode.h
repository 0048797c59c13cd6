#pragma once
// Picture decoders over bytes in memory. Their input comes from any attached volume, so it is
// hostile: every decoder bounds its reads and answers nothing for what it cannot decode whole.

#include <cstdint>
#include <memory>
#include <span>

#include "toolkit/gfx/bitmap.h"

namespace gfx {

bool IsPng(std::span<const std::uint8_t> bytes);
std::unique_ptr<Bitmap> DecodePng(std::span<const std::uint8_t> bytes);
// Reads only the header now and decodes the rest when the pixels are first needed. The bytes
// are copied. A body that turns out not to decode leaves the picture transparent.
std::unique_ptr<Bitmap> DecodePngDeferred(std::span<const std::uint8_t> bytes);

bool IsBmp(std::span<const std::uint8_t> bytes);
// Uncompressed 1-, 4-, 8-, 24- and 32-bit pictures, bottom-up or top-down.
std::unique_ptr<Bitmap> DecodeBmp(std::span<const std::uint8_t> bytes);

// Pixels of 24-bit RGB rows (R, G, B bytes) into an opaque bitmap, one row at a time.
std::unique_ptr<Bitmap> BitmapFromRgbRows(const std::uint8_t* rgb, int width, int height, int strideBytes);

}  // namespace gfx
