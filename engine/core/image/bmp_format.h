#pragma once
// The headers at the front of a Windows bitmap file: the file header and the 40-byte
// information header after it, as the pictures are read and the screen capture is written.

#include <stddef.h>

#include "platform/uefi/types.h"

#pragma pack(push, 1)
struct BMP_FILE_HEADER {
  UINT16 Magic;
  UINT32 FileSize;
  UINT32 Reserved;
  UINT32 DataOffset;
  UINT32 InfoSize;
  UINT32 Width;
  UINT32 Height;  // rows are stored bottom up
  UINT16 Planes;
  UINT16 BitsPerPixel;
  UINT32 Compression;
  UINT32 ImageSize;
  UINT32 XPixelsPerMetre;
  UINT32 YPixelsPerMetre;
  UINT32 ColoursUsed;
  UINT32 ColoursImportant;
};
#pragma pack(pop)
static_assert(sizeof(BMP_FILE_HEADER) == 54);
static_assert(offsetof(BMP_FILE_HEADER, DataOffset) == 10);
static_assert(offsetof(BMP_FILE_HEADER, InfoSize) == 14);
static_assert(offsetof(BMP_FILE_HEADER, Width) == 18);
static_assert(offsetof(BMP_FILE_HEADER, Height) == 22);
static_assert(offsetof(BMP_FILE_HEADER, Planes) == 26);
static_assert(offsetof(BMP_FILE_HEADER, BitsPerPixel) == 28);
static_assert(offsetof(BMP_FILE_HEADER, Compression) == 30);
static_assert(offsetof(BMP_FILE_HEADER, ImageSize) == 34);

inline constexpr UINT16 kBmpMagic = 0x4D42;  // "BM"
inline constexpr UINT32 kBmpInfoHeaderSize = sizeof(BMP_FILE_HEADER) - offsetof(BMP_FILE_HEADER, InfoSize);
