#pragma once
// The power-on pictures' decoders: Windows bitmaps and baseline JPEG files into GOP Blt pixel
// arrays. The bytes come from firmware files and other drivers, so every read is bounded by
// the given size.
//
// With *pixels NULL a buffer is allocated and its size stored in *pixelsSize; with a buffer
// smaller than needed the needed size comes back with EFI_BUFFER_TOO_SMALL. Pictures of
// 0x40000000 pixels or more, and anything outside the accepted subsets, are EFI_UNSUPPORTED.

#include "platform/uefi/graphics_output.h"
#include "platform/uefi/types.h"

// Uncompressed 1-, 4-, 8-, 24- and 32-bit pictures, rows stored bottom-up. The reserved byte of
// each pixel is left as the buffer had it.
EFI_STATUS DecodeBmpToBlt(const void* image, UINTN size, EFI_GRAPHICS_OUTPUT_BLT_PIXEL** pixels, UINTN* pixelsSize,
                          UINTN* height, UINTN* width);

// One SOF0 frame of three components (Y 1x1 or 2x2, Cb and Cr 1x1), two 8-bit quantisation and
// four Huffman tables, an optional restart interval. A caller's buffer must hold the picture
// padded to multiples of 16 in both directions; the result is cropped to the picture's width
// in place. Damaged entropy data gives a damaged picture, not a failure.
EFI_STATUS DecodeJpegToBlt(const void* image, UINTN size, EFI_GRAPHICS_OUTPUT_BLT_PIXEL** pixels, UINTN* pixelsSize,
                           UINTN* height, UINTN* width);

inline constexpr UINT64 kMaxPicturePixels = 0x40000000;
