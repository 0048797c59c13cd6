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

// Shared with the power-on screen's decoder: the table builder, transform and colour step.
struct HuffmanRow {
  std::uint8_t length;  // 1 to 16; 17 ends the table
  std::uint16_t code;
  std::uint8_t symbol;
};
// Rows for the table's 16 counts and their symbols; false when the counts overrun the bytes.
bool JpegBuildHuffmanTable(std::span<const std::uint8_t> table, HuffmanRow* rows, int capacity, std::size_t* used);
// One 8-point inverse DCT in place, 14-bit fixed point, on samples `stride` apart.
void JpegIdct8(std::int16_t* data, int stride);
std::uint32_t JpegYCbCrToRgb(int y, int cb, int cr);

}  // namespace gfx
