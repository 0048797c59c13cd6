// The power-on decoders over files written by an outside encoder, pixel for pixel, and over
// every truncation and damage of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/image/decoders.h"
#include "engine/core/image/jpeg_math.h"
#include "engine/core/util/memory.h"
#include "tests/fake/firmware_test.h"

namespace {

using Bytes = std::vector<UINT8>;
using Decoder = EFI_STATUS (*)(const void*, UINTN, EFI_GRAPHICS_OUTPUT_BLT_PIXEL**, UINTN*, UINTN*, UINTN*);

Bytes Fixture(const std::string& name) {
  std::ifstream in(std::string(IMAGE_FIXTURES) + "/" + name, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

struct Picture {
  EFI_STATUS status = EFI_SUCCESS;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels = nullptr;
  UINTN size = 0, width = 0, height = 0;
  Picture() = default;
  Picture(const Picture&) = delete;
  ~Picture() { IgnoreStatus(FreePoolAndClear(&pixels)); }
};

void Decode(Decoder decoder, const Bytes& file, Picture* p) {
  p->status = decoder(file.data(), file.size(), &p->pixels, &p->size, &p->height, &p->width);
}

// The largest difference of any channel from the raw RGB rows.
int WorstDifference(const Picture& p, const Bytes& rgb) {
  int worst = 0;
  for (UINTN i = 0; i < p.width * p.height; ++i) {
    worst = std::max({worst, std::abs(p.pixels[i].Red - rgb[i * 3]), std::abs(p.pixels[i].Green - rgb[i * 3 + 1]),
                      std::abs(p.pixels[i].Blue - rgb[i * 3 + 2])});
  }
  return worst;
}

class DecodersTest : public FirmwareTest {};

TEST_F(DecodersTest, BitmapsOfEveryDepthDecodeExactly) {
  struct Case {
    const char* name;
    UINTN width, height;
  } cases[] = {{"rgb24", 13, 5}, {"rgb32", 5, 3}, {"indexed8", 13, 5}, {"mono1", 10, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p;
    Decode(DecodeBmpToBlt, Fixture(std::string(c.name) + ".bmp"), &p);
    ASSERT_EQ(p.status, EFI_SUCCESS);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.size, c.width * c.height * 4);
    // The raw rows are top-down; the file's are bottom-up.
    EXPECT_EQ(WorstDifference(p, Fixture(std::string(c.name) + ".rgb")), 0);
  }
}

TEST_F(DecodersTest, FourBitRowsOfOddWidthIgnoreTheirLastNibble) {
  // 3 x 2, colour table of three entries; each row is 2 bytes of indexes and 2 of padding.
  Bytes file(54 + 12 + 8, 0);
  file[0] = 'B';
  file[1] = 'M';
  file[10] = 54 + 12;
  file[18] = 3;
  file[22] = 2;
  file[28] = 4;
  const UINT8 table[] = {0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0};  // black, blue, red
  std::copy(std::begin(table), std::end(table), file.begin() + 54);
  const UINT8 rows[] = {0x12, 0x1F, 0, 0, 0x21, 0x0F, 0, 0};  // bottom row first; F is no entry
  std::copy(std::begin(rows), std::end(rows), file.begin() + 66);
  Picture p;
  Decode(DecodeBmpToBlt, file, &p);
  ASSERT_EQ(p.status, EFI_SUCCESS);
  const UINT8 blue[] = {0, 0xFF, 0, 0xFF, 0, 0xFF};  // top row: 2 1 0, bottom row: 1 2 1
  const UINT8 red[] = {0xFF, 0, 0, 0, 0xFF, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(p.pixels[i].Blue, blue[i]) << i;
    EXPECT_EQ(p.pixels[i].Red, red[i]) << i;
  }
}

TEST_F(DecodersTest, BitmapsOutsideTheSubsetAreRefused) {
  const Bytes good = Fixture("rgb24.bmp");
  struct Case {
    const char* what;
    size_t offset;
    UINT8 value;
  } cases[] = {{"RLE compression", 30, 1},
               {"16 bits per pixel", 28, 16},
               {"no signature", 0, 'X'},
               {"pixels past the end", 11, 0x40},
               {"2^30 pixels", 25, 0x40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = good;
    file[c.offset] = c.value;
    Picture p;
    Decode(DecodeBmpToBlt, file, &p);
    EXPECT_EQ(p.status, EFI_UNSUPPORTED);
    EXPECT_EQ(p.pixels, nullptr);
  }
}

TEST_F(DecodersTest, ACallersBufferIsCheckedAndKept) {
  struct Case {
    Decoder decoder;
    const char* name;
    UINTN needed;
  } cases[] = {{DecodeBmpToBlt, "rgb24.bmp", 13 * 5 * 4}, {DecodeJpegToBlt, "smooth444.jpg", 32 * 16 * 4}};
  for (const auto& [decoder, name, needed] : cases) {
    SCOPED_TRACE(name);
    const Bytes file = Fixture(name);
    std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> small(4);
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels = small.data();
    UINTN size = small.size() * 4, width = 0, height = 0;
    EXPECT_EQ(decoder(file.data(), file.size(), &pixels, &size, &height, &width), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, needed);
    // A buffer of the padded size is decoded into, cropped in place, and stays the caller's.
    std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> room(needed / 4);
    pixels = room.data();
    size = needed;
    ASSERT_EQ(decoder(file.data(), file.size(), &pixels, &size, &height, &width), EFI_SUCCESS);
    EXPECT_EQ(pixels, room.data());
  }
}

TEST_F(DecodersTest, BaselineJpegsDecodeCloseToTheEncodersPicture) {
  struct Case {
    const char* name;
    const char* pixels;
    UINTN width, height;
  } cases[] = {{"smooth444.jpg", "smooth444.rgb", 20, 10},
               {"merged444.jpg", "smooth444.rgb", 20, 10},
               {"smooth420.jpg", "smooth420.rgb", 32, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p;
    Decode(DecodeJpegToBlt, Fixture(c.name), &p);
    ASSERT_EQ(p.status, EFI_SUCCESS);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_LE(WorstDifference(p, Fixture(c.pixels)), 12);
  }
  // Tables in one segment each decode exactly as tables in segments of their own.
  Picture apart, together;
  Decode(DecodeJpegToBlt, Fixture("smooth444.jpg"), &apart);
  Decode(DecodeJpegToBlt, Fixture("merged444.jpg"), &together);
  ASSERT_EQ(together.status, EFI_SUCCESS);
  EXPECT_TRUE(std::equal(apart.pixels, apart.pixels + 200, together.pixels,
                         [](auto a, auto b) { return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue; }));
}

TEST_F(DecodersTest, RestartMarkersResetThePredictors) {
  Picture p;
  Decode(DecodeJpegToBlt, Fixture("restart.jpg"), &p);
  ASSERT_EQ(p.status, EFI_SUCCESS);
  ASSERT_EQ(p.width, 32u);
  const Bytes greys = Fixture("restart.grey");
  for (UINTN mcu = 0; mcu < greys.size(); ++mcu) {
    const auto& pixel = p.pixels[(mcu / 4 * 8 + 3) * 32 + mcu % 4 * 8 + 3];
    EXPECT_NEAR(pixel.Green, greys[mcu], 2) << "MCU " << mcu;
  }
}

TEST_F(DecodersTest, JpegsOutsideTheSubsetAreRefusedWithoutAPicture) {
  // 4:2:2 would decode to a black picture: it is refused, as progressive frames are.
  for (const char* name : {"422.jpg", "progressive.jpg", "rgb24.bmp"}) {
    SCOPED_TRACE(name);
    Picture p;
    Decode(DecodeJpegToBlt, Fixture(name), &p);
    EXPECT_EQ(p.status, EFI_UNSUPPORTED);
    EXPECT_EQ(p.pixels, nullptr);
  }
}

TEST_F(DecodersTest, DamagedPicturesNeverReadOutsideTheirBytes) {
  struct Case {
    const char* name;
    Decoder decoder;
  } cases[] = {{"smooth420.jpg", DecodeJpegToBlt},
               {"restart.jpg", DecodeJpegToBlt},
               {"indexed8.bmp", DecodeBmpToBlt},
               {"mono1.bmp", DecodeBmpToBlt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = Fixture(c.name);
    // Every prefix, each in a buffer of exactly its size, so that the sanitizer sees any overread.
    for (size_t length = 0; length < whole.size(); ++length) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
      Picture p;
      Decode(c.decoder, cut, &p);
      if (p.status == EFI_SUCCESS) EXPECT_NE(p.pixels, nullptr);
    }
    for (size_t at = 0; at < whole.size(); ++at) {
      Bytes flipped = whole;
      flipped[at] ^= 0x5A;
      Picture p;
      Decode(c.decoder, flipped, &p);
    }
  }
}

TEST_F(DecodersTest, HuffmanCountsAreNotTrusted) {
  JPEG_HUFFMAN_TABLE table;
  // Three codes of length 1 cannot exist.
  const UINT8 noCode[17 + 3] = {0x00, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
  EXPECT_EQ(JpegBuildHuffmanTable(noCode, &table), 0u);
  // Counts that reach past the bytes.
  const UINT8 shortTable[17] = {0x00, 0, 5};
  EXPECT_EQ(JpegBuildHuffmanTable(shortTable, &table), 0u);
  // Two of length 2 and one of length 3: codes 00, 01, 100, and the bytes they take.
  const UINT8 good[17 + 3] = {0x00, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9};
  ASSERT_EQ(JpegBuildHuffmanTable(good, &table), 20u);
  EXPECT_EQ(table.Count, 3u);
  EXPECT_EQ(table.Rows[2].Length, 3);
  EXPECT_EQ(table.Rows[2].Code, 0b100);
  EXPECT_EQ(table.Rows[2].Symbol, 9);
  EXPECT_EQ(table.Rows[3].Length, kJpegTableEnd);
}

}  // namespace
