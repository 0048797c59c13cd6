#include "toolkit/runtime/image_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/toolkit/toolkit_test.h"
#include "toolkit/gfx/jpeg.h"
#include "toolkit/io/file_stream.h"
#include "toolkit/runtime/image_cache.h"

namespace {

std::vector<std::uint8_t> Fixture(const char* name) {
  auto bytes = ReadFileBytes(std::string(TOOLKIT_FIXTURES) + "/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Unpremultiplied R, G, B of a decoded pixel.
void Rgb(std::uint32_t p, int* r, int* g, int* b) {
  const unsigned a = p >> 24;
  const auto un = [a](unsigned v) { return a == 0 ? 0 : static_cast<int>((v * 255 + a / 2) / a); };
  *r = un((p >> 16) & 0xFF);
  *g = un((p >> 8) & 0xFF);
  *b = un(p & 0xFF);
}

// The same picture with its quantisation tables in one DQT segment and its Huffman tables in
// one DHT segment, each where the first of its kind stood.
std::vector<std::uint8_t> WithTablesInOneSegmentEach(const std::vector<std::uint8_t>& jpeg) {
  std::vector<std::uint8_t> tables[2];  // DQT, DHT bodies
  std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> segments;
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    const std::uint8_t marker = jpeg[at + 1];
    const size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    std::vector<std::uint8_t> body(jpeg.begin() + static_cast<long>(at + 4),
                                   jpeg.begin() + static_cast<long>(at + 2 + length));
    if (marker == 0xDB || marker == 0xC4) {
      auto& merged = tables[marker == 0xC4 ? 1 : 0];
      if (merged.empty()) segments.push_back({marker, {}});
      merged.insert(merged.end(), body.begin(), body.end());
    } else {
      segments.push_back({marker, body});
    }
    at += 2 + length;
  }
  std::vector<std::uint8_t> out = {0xFF, 0xD8};
  for (auto& [marker, body] : segments) {
    if (marker == 0xDB || marker == 0xC4) body = tables[marker == 0xC4 ? 1 : 0];
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>((body.size() + 2) >> 8),
                           static_cast<std::uint8_t>(body.size() + 2)});
    out.insert(out.end(), body.begin(), body.end());
  }
  out.insert(out.end(), jpeg.begin() + static_cast<long>(at), jpeg.end());
  return out;
}

class ImageTest : public FirmwareTest {};

TEST_F(ImageTest, PngAndBmpFromAnOutsideEncoderDecodeExactly) {
  struct Case {
    const char* picture;
    const char* pixels;
    int channels;
  } cases[] = {
      {"ramp.png", "ramp.rgba", 4}, {"pattern24.bmp", "pattern24.rgb", 3}, {"pattern8.bmp", "pattern8.rgb", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const auto bytes = Fixture(c.picture);
    const auto expected = Fixture(c.pixels);
    auto bitmap = DecodeImage(bytes);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(static_cast<size_t>(bitmap->Width() * bitmap->Height() * c.channels), expected.size());
    for (int i = 0; i < bitmap->Width() * bitmap->Height(); ++i) {
      const std::uint8_t* want = &expected[static_cast<size_t>(i) * c.channels];
      const std::uint32_t alpha = c.channels == 4 ? want[3] : 255;
      const std::uint32_t straight = alpha << 24 | want[0] << 16 | want[1] << 8 | want[2];
      ASSERT_EQ(bitmap->Pixels()[i], gfx::Premultiply(straight)) << "pixel " << i;
    }
    EXPECT_EQ(bitmap->IsOpaque(), c.channels == 3);
  }
}

TEST_F(ImageTest, BaselineJpegsDecodeCloseToTheEncodersPicture) {
  for (const char* name : {"smooth444", "smooth420"}) {
    SCOPED_TRACE(name);
    const auto bytes = Fixture((std::string(name) + ".jpg").c_str());
    const auto expected = Fixture((std::string(name) + ".rgb").c_str());
    auto image = gfx::DecodeJpegRgb(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 17);
    EXPECT_EQ(image->height, 9);
    EXPECT_EQ(image->paddedWidth, 32);
    EXPECT_EQ(image->paddedHeight, 16);
    auto bitmap = DecodeImage(bytes);
    ASSERT_TRUE(bitmap);
    int worst = 0;
    for (int i = 0; i < 17 * 9; ++i) {
      int r, g, b;
      Rgb(bitmap->Pixels()[i], &r, &g, &b);
      worst = std::max(
          {worst, std::abs(r - expected[i * 3]), std::abs(g - expected[i * 3 + 1]), std::abs(b - expected[i * 3 + 2])});
    }
    // The shared colour step's red and blue factors run a little above the JFIF ones.
    EXPECT_LE(worst, 16);
  }
}

TEST_F(ImageTest, TablesSharingASegmentDecodeLikeTablesInSegmentsOfTheirOwn) {
  for (const char* name : {"smooth444.jpg", "smooth420.jpg"}) {
    SCOPED_TRACE(name);
    const auto separate = Fixture(name);
    const auto shared = WithTablesInOneSegmentEach(separate);
    ASSERT_LT(shared.size(), separate.size()) << "the fixture has a segment for each table";
    auto want = DecodeImage(separate);
    auto got = DecodeImage(shared);
    ASSERT_TRUE(want);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->Width(), want->Width());
    ASSERT_EQ(got->Height(), want->Height());
    EXPECT_EQ(std::memcmp(got->Pixels(), want->Pixels(), static_cast<size_t>(want->Width()) * want->Height() * 4), 0);
    // A third quantisation table, or a fifth Huffman table, is more than the subset has.
    auto extra = shared;
    for (size_t i = 2; i + 4 < extra.size(); ++i) {
      if (extra[i] != 0xFF || extra[i + 1] != 0xDB) continue;
      const size_t length = static_cast<size_t>(extra[i + 2] << 8 | extra[i + 3]);
      std::vector<std::uint8_t> table(extra.begin() + static_cast<long>(i + 4),
                                      extra.begin() + static_cast<long>(i + 4 + 65));
      extra.insert(extra.begin() + static_cast<long>(i + 2 + length), table.begin(), table.end());
      extra[i + 2] = static_cast<std::uint8_t>((length + 65) >> 8);
      extra[i + 3] = static_cast<std::uint8_t>(length + 65);
      break;
    }
    EXPECT_FALSE(DecodeImage(extra));
  }
}

TEST_F(ImageTest, JpegsOutsideTheSubsetAreRefused) {
  // Progressive frames, 4:2:2 sampling and a restart interval are not decoded as black: they fail.
  EXPECT_FALSE(gfx::DecodeJpeg(Fixture("progressive.jpg")));
  EXPECT_FALSE(gfx::DecodeJpeg(Fixture("422.jpg")));
  auto withRestart = Fixture("smooth444.jpg");
  const std::uint8_t dri[] = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x10};
  withRestart.insert(withRestart.begin() + 2, std::begin(dri), std::end(dri));
  EXPECT_FALSE(gfx::DecodeJpeg(withRestart));
  // Without the JFIF header: refused.
  auto exif = Fixture("smooth444.jpg");
  for (size_t i = 0; i + 4 < exif.size(); ++i) {
    if (exif[i] == 'J' && exif[i + 1] == 'F' && exif[i + 2] == 'I' && exif[i + 3] == 'F') exif[i] = 'X';
  }
  EXPECT_FALSE(gfx::DecodeJpeg(exif));
}

TEST_F(ImageTest, DamagedPicturesFailWithoutReadingOutsideTheirBytes) {
  for (const char* name : {"smooth420.jpg", "ramp.png", "pattern24.bmp", "pattern8.bmp"}) {
    SCOPED_TRACE(name);
    const auto whole = Fixture(name);
    // Every prefix, each in a buffer of exactly its size so that any overread is caught.
    for (size_t length = 0; length < whole.size(); length += std::max<size_t>(1, whole.size() / 97)) {
      std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
      auto bitmap = DecodeImage(cut);
      if (bitmap) EXPECT_GT(bitmap->Width(), 0);
    }
    // And flipped bytes through the entropy data and tables.
    for (size_t at = 0; at < whole.size(); at += 7) {
      auto flipped = whole;
      flipped[at] ^= 0x5A;
      auto bitmap = DecodeImage(flipped);
      if (bitmap) EXPECT_LE(bitmap->Width(), 8192);
    }
  }
}

TEST_F(ImageTest, APngDecodedOnFirstUseIsThePictureDecodedAtOnce) {
  const auto bytes = Fixture("ramp.png");
  auto now = DecodeImage(bytes);
  auto later = DecodeImageOnFirstUse(bytes);
  ASSERT_TRUE(now);
  ASSERT_TRUE(later);
  ASSERT_EQ(later->Width(), now->Width());
  ASSERT_EQ(later->Height(), now->Height());
  EXPECT_EQ(later->IsOpaque(), now->IsOpaque());
  const size_t count = static_cast<size_t>(now->Width()) * now->Height();
  EXPECT_EQ(std::memcmp(later->Pixels(), now->Pixels(), count * 4), 0);

  // A body damaged past the header is only found when the pixels are read: the picture keeps
  // its size and shows nothing, where decoding at once refuses it.
  auto damaged = bytes;
  const std::string text(damaged.begin(), damaged.end());
  const size_t idat = text.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  damaged[idat + 8] ^= 0x5A;
  EXPECT_FALSE(DecodeImage(damaged));
  auto shown = DecodeImageOnFirstUse(damaged);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Width(), now->Width());
  EXPECT_FALSE(shown->IsOpaque());
  for (size_t i = 0; i < count; ++i) ASSERT_EQ(shown->Pixels()[i], 0u) << "pixel " << i;
  // Bytes that are no picture at all are still refused at once.
  EXPECT_FALSE(DecodeImageOnFirstUse({bytes.data(), 20}));
}

TEST_F(ImageTest, TheFactoryChoosesByContent) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    CImageDecoder::Format format;
  } cases[] = {
      {{0xFF, 0xD8, 0xFF, 0xE0}, CImageDecoder::Format::Jpeg},
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, CImageDecoder::Format::Png},
      {{'B', 'M', 0, 0}, CImageDecoder::Format::Bmp},
      {{'G', 'I', 'F', '8'}, CImageDecoder::Format::Bmp},  // anything else: the BMP decoder, which fails
  };
  for (const Case& c : cases) {
    auto decoder = ImageDecoderFactory(c.bytes);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->GetFormat(), c.format);
  }
  EXPECT_FALSE(DecodeImage(cases[3].bytes));
}

TEST_F(ImageTest, TheCacheDecodesOnceAndKeepsRawPicturesValid) {
  CImageCache* cache = CImageCache::Instance();
  // No volume has the file: the placeholder, and the next request tries again.
  EXPECT_EQ(cache->GetByPath("file://missing.png"), cache->Placeholder());
  const UINT32 decodes = cache->DecodeCount();
  EXPECT_EQ(cache->GetByPath("file://missing.png"), cache->Placeholder());
  EXPECT_EQ(cache->DecodeCount(), decodes);

  // Raw pixels under one key: the same size updates the picture nodes already show.
  const EFI_GUID key = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  const UINT32 red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  const UINT32 blue[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  const gfx::Bitmap* first = cache->GetByMemory(red, sizeof(red), 2, 2, key);
  const gfx::Bitmap* second = cache->GetByMemory(blue, sizeof(blue), 2, 2, key);
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->Pixels()[3], 0xFF0000FFu);
  // A new size is a new picture; the old one stays alive for whoever still shows it.
  const gfx::Bitmap* third = cache->GetByMemory(red, sizeof(red), 1, 4, key);
  EXPECT_NE(third, first);
  EXPECT_EQ(first->Pixels()[0], 0xFF0000FFu);
  // A buffer smaller than the picture leaves the rest transparent.
  const EFI_GUID other = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
  const gfx::Bitmap* partial = cache->GetByMemory(red, 4, 2, 2, other);
  EXPECT_EQ(partial->Pixels()[0], 0xFFFF0000u);
  EXPECT_EQ(partial->Pixels()[1], 0u);
}

TEST_F(ImageTest, BuiltInFilesAndMemoryFilesThroughTheFileLayer) {
  static const std::uint8_t kFont[] = {1, 2, 3, 4, 5, 6, 7, 8};
  static const BUILT_IN_FILE kFiles[] = {{"DroidSans.ttf", kFont}};
  SetBuiltInFiles(kFiles);
  EXPECT_EQ(FileStreamOpen("droidsans.ttf", kStreamRead), nullptr);  // names match exactly
  FILE_STREAM* stream = FileStreamOpenForRead("DroidSans.ttf");
  ASSERT_NE(stream, nullptr);
  std::uint8_t buffer[16] = {};
  EXPECT_EQ(FileStreamRead(stream, buffer, 3), 3u);
  EXPECT_EQ(FileStreamRead(stream, buffer, 16), 0u);  // past the end: nothing
  // A skip right after a rewind lands at the offset, wherever the position was.
  EXPECT_FALSE(EFI_ERROR(FileStreamSeek(stream, 6, 1)));
  EXPECT_EQ(FileStreamRead(stream, buffer, 2), 2u);
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(FileStreamSeek(stream, 9, 1), EFI_INVALID_PARAMETER);
  FileStreamClose(stream);
  SetBuiltInFiles({});

  // "a:address:size" reads memory; reading beyond the size reads nothing.
  char path[64];
  std::snprintf(path, sizeof(path), "a:%llx:%x", static_cast<unsigned long long>(reinterpret_cast<UINTN>(kFont)),
                static_cast<unsigned>(sizeof(kFont)));
  UEFI_FILE* file = UefiFileOpen(path, EFI_FILE_MODE_READ, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(UefiFileGetSize(file), sizeof(kFont));
  UINT64 length = 5;
  EXPECT_FALSE(EFI_ERROR(UefiFileRead(file, buffer, &length)));
  length = 5;
  EXPECT_EQ(UefiFileRead(file, buffer, &length), EFI_END_OF_FILE);
  EXPECT_EQ(UefiFileSetPosition(file, 100, 0), EFI_NOT_FOUND);
  EXPECT_FALSE(EFI_ERROR(UefiFileClose(file)));
  EXPECT_EQ(UefiFileOpen("no-colon", EFI_FILE_MODE_READ, 0), nullptr);
  EXPECT_EQ(UefiFileOpen("fs0:\\missing", EFI_FILE_MODE_READ, 0), nullptr);
}

}  // namespace
