#pragma once
// The pieces of baseline JPEG decoding that the power-on decoder and the toolkit's decoder
// share: canonical Huffman tables, the 8-point inverse DCT in 14-bit fixed point, the colour
// step, and the zigzag order of ITU T.81.

#include <span>

#include "platform/uefi/types.h"

inline constexpr UINT8 kJpegZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                          12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                          35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                          58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct JPEG_HUFFMAN_ROW {
  UINT16 Length;  // 1 to 16; kJpegTableEnd ends the table
  UINT16 Code;
  UINT16 Symbol;
};
inline constexpr UINT16 kJpegTableEnd = 17;

// A table has at most 256 symbols, and its end row.
struct JPEG_HUFFMAN_TABLE {
  JPEG_HUFFMAN_ROW Rows[257];
  UINTN Count;  // rows before the end row
};

// Builds the rows of one DHT table (class/id byte, 16 counts, symbols). Answers the bytes the
// table takes, or 0 when its counts run past the bytes or describe no prefix code.
UINTN JpegBuildHuffmanTable(std::span<const UINT8> table, JPEG_HUFFMAN_TABLE* out);

// One 8-point inverse DCT in place over samples `stride` apart; each pass carries half of the
// 2-D transform's scale.
void JpegIdct8(INT16* data, UINTN stride);

// Y as decoded (level-shifted), Cb and Cr centred on 0; red << 16 | green << 8 | blue.
UINT32 JpegYCbCrToRgb(INT32 y, INT32 cb, INT32 cr);
