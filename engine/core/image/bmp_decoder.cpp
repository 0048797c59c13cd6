#include <string.h>

#include "engine/core/image/bmp_format.h"
#include "engine/core/image/decoders.h"
#include "engine/core/util/memory.h"
#include "platform/base/byte_reader.h"

namespace {

// The colour table follows the headers.
constexpr UINTN kColourTable = sizeof(BMP_FILE_HEADER);

struct BmpHeader {
  UINT32 dataOffset;
  UINT32 width;
  UINT32 height;
  UINT16 bitsPerPixel;
  UINT32 compression;
};

std::optional<BmpHeader> ReadHeader(const ByteReader& file) {
  auto at = [&file]<typename T>(size_t offset, T) -> std::optional<T> {
    auto window = file.Window(offset, sizeof(T));
    return window ? window->Peek<T>() : std::nullopt;
  };
  const auto magic = at(offsetof(BMP_FILE_HEADER, Magic), UINT16{});
  const auto offset = at(offsetof(BMP_FILE_HEADER, DataOffset), UINT32{});
  const auto width = at(offsetof(BMP_FILE_HEADER, Width), UINT32{});
  const auto height = at(offsetof(BMP_FILE_HEADER, Height), UINT32{});
  const auto bits = at(offsetof(BMP_FILE_HEADER, BitsPerPixel), UINT16{});
  const auto compression = at(offsetof(BMP_FILE_HEADER, Compression), UINT32{});
  if (!magic || *magic != kBmpMagic || !offset || !width || !height || !bits || !compression) return std::nullopt;
  return BmpHeader{*offset, *width, *height, *bits, *compression};
}

// A colour table entry that lies outside the file reads as black.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL Colour(std::span<const UINT8> file, UINTN index, UINT8 reserved) {
  const UINTN at = kColourTable + index * 4;
  if (at > file.size() || file.size() - at < 3) return {0, 0, 0, reserved};
  return {file[at], file[at + 1], file[at + 2], reserved};
}

void DecodeRow(std::span<const UINT8> file, std::span<const UINT8> row, UINT16 bits, UINTN width,
               EFI_GRAPHICS_OUTPUT_BLT_PIXEL* out) {
  for (UINTN x = 0; x < width; ++x) {
    const UINT8 reserved = out[x].Reserved;
    switch (bits) {
      case 1:
        out[x] = Colour(file, (row[x / 8] >> (7 - x % 8)) & 1, reserved);
        break;
      case 4:
        out[x] = Colour(file, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F, reserved);
        break;
      case 8:
        out[x] = Colour(file, row[x], reserved);
        break;
      case 24:
        out[x] = {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], reserved};
        break;
      default:  // 32
        out[x] = {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], reserved};
        break;
    }
  }
}

}  // namespace

EFI_STATUS DecodeBmpToBlt(const void* image, UINTN size, EFI_GRAPHICS_OUTPUT_BLT_PIXEL** pixels, UINTN* pixelsSize,
                          UINTN* height, UINTN* width) {
  if (image == nullptr || pixels == nullptr || pixelsSize == nullptr || height == nullptr || width == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const ByteReader file(image, size);
  const auto header = ReadHeader(file);
  if (!header || header->compression != 0) return EFI_UNSUPPORTED;
  const UINT16 bits = header->bitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return EFI_UNSUPPORTED;
  const UINT64 count = UINT64{header->width} * header->height;
  if (count == 0 || count >= kMaxPicturePixels) return EFI_UNSUPPORTED;
  // Each row starts on a 4-byte boundary from the pixel data; all rows must be in the file.
  const UINT64 rowBytes = (UINT64{header->width} * bits + 31) / 32 * 4;
  const UINT64 used = (UINT64{header->width} * bits + 7) / 8;
  // The pixel count bounds both factors, so these sums cannot wrap.
  if (UINT64{header->dataOffset} + rowBytes * (header->height - 1) + used > size) return EFI_UNSUPPORTED;
  const UINTN needed = static_cast<UINTN>(count * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  if (*pixels == nullptr) {
    *pixels = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(PoolAllocZero(needed));
    if (*pixels == nullptr) return EFI_OUT_OF_RESOURCES;
    *pixelsSize = needed;
  } else if (*pixelsSize < needed) {
    *pixelsSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  *width = header->width;
  *height = header->height;
  const std::span<const UINT8> bytes(static_cast<const UINT8*>(image), size);
  for (UINT64 i = 0; i < header->height; ++i) {
    const auto row = bytes.subspan(static_cast<UINTN>(header->dataOffset + i * rowBytes), static_cast<UINTN>(used));
    DecodeRow(bytes, row, bits, header->width, *pixels + (header->height - 1 - i) * header->width);
  }
  return EFI_SUCCESS;
}
