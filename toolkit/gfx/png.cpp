#include <png.h>

#include <new>

#include "toolkit/gfx/decode.h"

namespace gfx {

bool IsPng(std::span<const std::uint8_t> bytes) { return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0; }

namespace {

// Every chunk up to IEND lies within the bytes. libpng takes an ancillary chunk that claims more
// than its limit as a benign error and allocates the claimed length anyway (up to 2 GiB for a
// text chunk); a picture held in memory can't have a chunk longer than what is left of it.
bool ChunksFit(std::span<const std::uint8_t> bytes) {
  std::size_t offset = 8;
  while (bytes.size() - offset >= 8) {  // a whole length and type
    const std::uint8_t* at = bytes.data() + offset;
    const std::size_t length =
        (std::size_t{at[0]} << 24) | (std::size_t{at[1]} << 16) | (std::size_t{at[2]} << 8) | at[3];
    if (length + 4 > bytes.size() - offset - 8) return false;  // data and CRC
    if (at[4] == 'I' && at[5] == 'E' && at[6] == 'N' && at[7] == 'D') return true;
    offset += 12 + length;
  }
  return true;  // a stream cut inside a chunk header fails in libpng's own read
}

}  // namespace

std::unique_ptr<Bitmap> DecodePng(std::span<const std::uint8_t> bytes) {
  if (!IsPng(bytes) || !ChunksFit(bytes)) return nullptr;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return nullptr;
  // Pictures beyond the screen's size many times over are refused before any pixel memory.
  if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
    png_image_free(&image);
    return nullptr;
  }
  image.format = PNG_FORMAT_BGRA;
  auto bitmap = Bitmap::Create(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!bitmap) {
    png_image_free(&image);
    return nullptr;
  }
  if (!png_image_finish_read(&image, nullptr, bitmap->Pixels(), bitmap->StrideBytes(), nullptr)) return nullptr;
  // libpng hands out straight alpha; the toolkit draws premultiplied.
  const std::size_t count = static_cast<std::size_t>(bitmap->Width()) * bitmap->Height();
  bool opaque = true;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t& p = bitmap->Pixels()[i];
    if ((p >> 24) != 0xFF) opaque = false;
    p = Premultiply(p);
  }
  bitmap->SetOpaque(opaque);
  return bitmap;
}

}  // namespace gfx
