#pragma once
// A small decoder of baseline JFIF pictures: one SOF0 frame, two quantisation and four
// Huffman tables, 4:4:4 or 4:2:0 sampling, no restart intervals. Everything else, and any
// damaged file, is refused: the bytes come from whatever volume is attached.

#include <cstdint>
#include <memory>
#include <span>

#include "toolkit/gfx/bitmap.h"

namespace gfx {

bool IsJpeg(std::span<const std::uint8_t> bytes);

struct JpegImage {
  int width = 0;
  int height = 0;
  int paddedWidth = 0;  // multiples of 16
  int paddedHeight = 0;
  std::unique_ptr<std::uint8_t[]> rgb;  // paddedWidth x paddedHeight x 3, R, G, B
};

// Decodes into 24-bit rows; nothing when the picture is outside the accepted subset.
std::unique_ptr<JpegImage> DecodeJpegRgb(std::span<const std::uint8_t> bytes);
std::unique_ptr<Bitmap> DecodeJpeg(std::span<const std::uint8_t> bytes);

}  // namespace gfx
