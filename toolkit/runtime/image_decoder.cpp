#include "toolkit/runtime/image_decoder.h"

#include <new>

#include "toolkit/gfx/decode.h"
#include "toolkit/gfx/jpeg.h"

namespace {

class PngDecoder : public CImageDecoder {
 public:
  Format GetFormat() const override { return Format::Png; }
  std::unique_ptr<gfx::Bitmap> Decode(std::span<const std::uint8_t> bytes) override { return gfx::DecodePng(bytes); }
};

class BmpDecoder : public CImageDecoder {
 public:
  Format GetFormat() const override { return Format::Bmp; }
  std::unique_ptr<gfx::Bitmap> Decode(std::span<const std::uint8_t> bytes) override { return gfx::DecodeBmp(bytes); }
};

class JpegImageDecoder : public CImageDecoder {
 public:
  Format GetFormat() const override { return Format::Jpeg; }
  std::unique_ptr<gfx::Bitmap> Decode(std::span<const std::uint8_t> bytes) override { return gfx::DecodeJpeg(bytes); }
};

constexpr ImageDecoderFactoryFunction kRegistry[] = {PngDecoderFactory, BmpDecoderFactory};

}  // namespace

std::unique_ptr<CImageDecoder> PngDecoderFactory(std::span<const std::uint8_t> bytes) {
  if (!gfx::IsPng(bytes)) return nullptr;
  return std::unique_ptr<CImageDecoder>(new (std::nothrow) PngDecoder);
}

std::unique_ptr<CImageDecoder> BmpDecoderFactory(std::span<const std::uint8_t> bytes) {
  if (!gfx::IsBmp(bytes)) return nullptr;
  return std::unique_ptr<CImageDecoder>(new (std::nothrow) BmpDecoder);
}

std::unique_ptr<CImageDecoder> ImageDecoderFactory(std::span<const std::uint8_t> bytes) {
  for (ImageDecoderFactoryFunction factory : kRegistry) {
    if (auto decoder = factory(bytes)) return decoder;
  }
  if (gfx::IsJpeg(bytes)) return std::unique_ptr<CImageDecoder>(new (std::nothrow) JpegImageDecoder);
  if (auto decoder = PngDecoderFactory(bytes)) return decoder;
  return std::unique_ptr<CImageDecoder>(new (std::nothrow) BmpDecoder);
}

std::unique_ptr<gfx::Bitmap> DecodeImage(std::span<const std::uint8_t> bytes) {
  auto decoder = ImageDecoderFactory(bytes);
  if (!decoder) return nullptr;
  return decoder->Decode(bytes);
}

std::unique_ptr<gfx::Bitmap> DecodeImageOnFirstUse(std::span<const std::uint8_t> bytes) {
  auto decoder = ImageDecoderFactory(bytes);
  if (!decoder) return nullptr;
  if (decoder->GetFormat() == CImageDecoder::Format::Png) return gfx::DecodePngDeferred(bytes);
  return decoder->Decode(bytes);
}
