#include <png.h>

#include <algorithm>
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

// Reads the header: false when the bytes are no PNG this decoder takes, or too large.
bool BeginRead(std::span<const std::uint8_t> bytes, png_image& image) {
  if (!IsPng(bytes) || !ChunksFit(bytes)) return false;
  image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  // Pictures beyond the screen's size many times over are refused before any pixel memory.
  if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
    png_image_free(&image);
    return false;
  }
  return true;
}

// Decodes the rest of the picture into a transparent bitmap of the header's size. libpng frees
// the image's state on every way out of the read.
bool FinishRead(png_image& image, Bitmap& bitmap) {
  image.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&image, nullptr, bitmap.Pixels(), bitmap.StrideBytes(), nullptr)) return false;
  // libpng hands out straight alpha; the toolkit draws premultiplied.
  std::uint32_t* pixels = bitmap.Pixels();
  const std::size_t count = static_cast<std::size_t>(bitmap.Width()) * bitmap.Height();
  bool opaque = true;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t& p = pixels[i];
    if ((p >> 24) != 0xFF) opaque = false;
    p = Premultiply(p);
  }
  bitmap.SetOpaque(opaque);
  return true;
}

// A copy of the bytes: the picture may outlive whoever handed them over.
class PngSource final : public PixelSource {
 public:
  static std::unique_ptr<PngSource> Create(std::span<const std::uint8_t> bytes) {
    auto source = std::unique_ptr<PngSource>(new (std::nothrow) PngSource);
    if (!source) return nullptr;
    source->bytes_ = std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes.size()]);
    if (!source->bytes_) return nullptr;
    std::copy(bytes.begin(), bytes.end(), source->bytes_.get());
    source->size_ = bytes.size();
    return source;
  }

  void Fill(Bitmap& target) override {
    png_image image;
    if (!BeginRead({bytes_.get(), size_}, image)) return;
    if (!FinishRead(image, target)) {
      // Whatever rows were written are wiped: a picture that fails to decode shows nothing.
      target.Erase(0);
      target.SetOpaque(false);
    }
  }

 private:
  PngSource() = default;
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace

std::unique_ptr<Bitmap> DecodePng(std::span<const std::uint8_t> bytes) {
  png_image image;
  if (!BeginRead(bytes, image)) return nullptr;
  auto bitmap = Bitmap::Create(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!bitmap) {
    png_image_free(&image);
    return nullptr;
  }
  if (!FinishRead(image, *bitmap)) return nullptr;
  return bitmap;
}

std::unique_ptr<Bitmap> DecodePngDeferred(std::span<const std::uint8_t> bytes) {
  png_image image;
  if (!BeginRead(bytes, image)) return nullptr;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  png_image_free(&image);
  return Bitmap::CreateDeferred(width, height, PngSource::Create(bytes));
}

}  // namespace gfx
