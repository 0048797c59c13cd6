#pragma once
// The decoder factory: a decoder chosen for a stream of picture bytes. Registered factories
// are asked first, in order; then a stream that starts FF D8 FF gets the JPEG decoder, then
// the PNG factory is asked once more, and anything else gets the BMP decoder (whose decode
// then fails on what is not a BMP).

#include <memory>
#include <span>

#include "toolkit/gfx/bitmap.h"

class CImageDecoder {
 public:
  enum class Format { Bmp = 1, Png = 3, Jpeg = 4 };
  virtual ~CImageDecoder() = default;
  virtual Format GetFormat() const = 0;
  // A new opaque-aware bitmap, or nothing when the bytes are not a whole picture of the format.
  virtual std::unique_ptr<gfx::Bitmap> Decode(std::span<const std::uint8_t> bytes) = 0;
};

// A registry entry: answers a decoder when it recognises the bytes.
using ImageDecoderFactoryFunction = std::unique_ptr<CImageDecoder> (*)(std::span<const std::uint8_t> bytes);

std::unique_ptr<CImageDecoder> PngDecoderFactory(std::span<const std::uint8_t> bytes);
std::unique_ptr<CImageDecoder> BmpDecoderFactory(std::span<const std::uint8_t> bytes);

std::unique_ptr<CImageDecoder> ImageDecoderFactory(std::span<const std::uint8_t> bytes);
// Picks a decoder and decodes: nothing when the chosen decoder fails.
std::unique_ptr<gfx::Bitmap> DecodeImage(std::span<const std::uint8_t> bytes);
// The same, except that a PNG is only checked and sized now and decoded when it is first drawn
// (the bytes are copied); a PNG whose body then fails shows nothing.
std::unique_ptr<gfx::Bitmap> DecodeImageOnFirstUse(std::span<const std::uint8_t> bytes);
