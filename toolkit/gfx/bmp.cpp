/*
 * Turns BMP bytes, or raw RGB rows, into a top-down bitmap of 0xAARRGGBB pixels. DecodeBmp checks
 * the headers, loads a palette for depths up to 8 bits, and claims the whole pixel block before it
 * allocates, so its row loop needs no bounds checks. Pictures of 32 bits take a second pass that
 * settles their alpha and premultiplies.
 */
#include <cstring>

#include "platform/base/byte_reader.h"
#include "toolkit/gfx/decode.h"

namespace gfx {
namespace {

#pragma pack(push, 1)
struct BmpFileHeader {
  std::uint16_t type;
  std::uint32_t size;
  std::uint32_t reserved;
  std::uint32_t pixelOffset;
};
struct BmpInfoHeader {
  std::uint32_t size;
  std::int32_t width;
  std::int32_t height;
  std::uint16_t planes;
  std::uint16_t bitCount;
  std::uint32_t compression;
  std::uint32_t imageSize;
  std::int32_t xPixelsPerMeter;
  std::int32_t yPixelsPerMeter;
  std::uint32_t colorsUsed;
  std::uint32_t colorsImportant;
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14);
static_assert(sizeof(BmpInfoHeader) == 40);

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;

}  // namespace

bool IsBmp(std::span<const std::uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

std::unique_ptr<Bitmap> DecodeBmp(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  const auto file = reader.Read<BmpFileHeader>();
  const auto info = reader.Peek<BmpInfoHeader>();
  // 0x4D42 is the bytes 'B', 'M' read little-endian. Longer info headers pass too, because the
  // palette is found through info->size.
  if (!file || !info || file->type != 0x4D42 || info->size < sizeof(BmpInfoHeader)) return nullptr;
  const int bits = info->bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  if (info->compression != kRgb && !(info->compression == kBitFields && bits == 32)) return nullptr;
  const bool topDown = info->height < 0;
  const std::int64_t width = info->width;
  // Widened before negating, since the negative of INT32_MIN does not fit in 32 bits.
  const std::int64_t height = topDown ? -static_cast<std::int64_t>(info->height) : info->height;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;

  // The palette follows the info header, four bytes an entry.
  std::uint32_t palette[256] = {};
  if (bits <= 8) {
    // Zero means a full table, so 4 bits gives 16 entries.
    const std::uint32_t entries = info->colorsUsed != 0 ? info->colorsUsed : (1u << bits);
    if (entries > 256) return nullptr;
    const auto table = ByteReader(bytes).Window(sizeof(BmpFileHeader) + info->size, entries * 4);
    if (!table) return nullptr;
    ByteReader t = *table;
    for (std::uint32_t i = 0; i < entries; ++i) palette[i] = 0xFF000000u | (*t.Read<std::uint32_t>() & 0xFFFFFF);
  }

  // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
  // 32 bytes.
  const std::uint64_t rowBytes = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  const auto pixels = ByteReader(bytes).Window(file->pixelOffset, rowBytes * height);
  if (!pixels) return nullptr;
  auto bitmap = Bitmap::Create(static_cast<int>(width), static_cast<int>(height));
  if (!bitmap) return nullptr;
  const std::uint8_t* base = pixels->Rest().data();
  bool opaque = true;
  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint8_t* row = base + rowBytes * (topDown ? y : height - 1 - y);
    std::uint32_t* out = bitmap->Row(static_cast<int>(y));
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint32_t p;
      switch (bits) {
        case 32:
          // Copied rather than cast, because a row may start at an unaligned address.
          std::memcpy(&p, row + x * 4, 4);
          // A 32-bit picture whose alpha bytes are all zero is an opaque one that never set them.
          break;
        case 24:
          p = 0xFF000000u | row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
          break;
        default: {
          const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte
          // 1, shift 8 - 4 - 4 = 0, the low nibble.
          const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          p = palette[index];
        }
      }
      out[x] = p;
    }
  }
  if (bits == 32) {
    bool anyAlpha = false;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    // The whole picture must be searched before any pixel changes: premultiplying with a zero
    // alpha would erase the colours that the next loop keeps by forcing alpha to 255.
    for (std::size_t i = 0; i < count && !anyAlpha; ++i) anyAlpha = (bitmap->Pixels()[i] >> 24) != 0;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t& p = bitmap->Pixels()[i];
      if (!anyAlpha) p |= 0xFF000000u;
      if ((p >> 24) != 0xFF) opaque = false;
      p = Premultiply(p);
    }
  }
  bitmap->SetOpaque(opaque);
  return bitmap;
}

// Red comes first here, unlike in BMP rows, and strideBytes may exceed width * 3 when rows are
// padded.
std::unique_ptr<Bitmap> BitmapFromRgbRows(const std::uint8_t* rgb, int width, int height, int strideBytes) {
  auto bitmap = Bitmap::Create(width, height);
  if (!bitmap) return nullptr;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rgb + static_cast<std::size_t>(y) * strideBytes;
    std::uint32_t* out = bitmap->Row(y);
    for (int x = 0; x < width; ++x) out[x] = 0xFF000000u | in[x * 3] << 16 | in[x * 3 + 1] << 8 | in[x * 3 + 2];
  }
  bitmap->SetOpaque(true);
  return bitmap;
}

}  // namespace gfx
