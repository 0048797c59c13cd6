#include "toolkit/gfx/bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows are scanned in blocks of eight with a tail: pixels placed at the blocks' edges, in the
// tail, and a single translucent pixel in an otherwise opaque picture.
TEST(BitmapTest, MeasuredContentBoxAndOpacityAtTheScansEdges) {
  struct Pixel {
    int x, y;
    std::uint32_t value;
  };
  struct Case {
    const char* what;
    int width, height;
    std::uint32_t ground;
    std::vector<Pixel> pixels;
    gfx::Rect box;
    bool opaque;
  } cases[] = {
      {"empty", 19, 3, 0, {}, {}, false},
      {"last pixel of a block", 19, 3, 0, {{7, 1, 0x01000000}}, {7, 1, 8, 2}, false},
      {"first of the second block", 19, 3, 0, {{8, 0, 0xFF000000}}, {8, 0, 9, 1}, false},
      {"in the tail", 19, 3, 0, {{18, 2, 0x00000001}}, {18, 2, 19, 3}, false},
      {"spread", 19, 3, 0, {{2, 0, 0x10101010}, {17, 2, 0x10101010}}, {2, 0, 18, 3}, false},
      {"all opaque", 19, 3, 0xFF101418, {}, {0, 0, 19, 3}, true},
      {"one translucent in the tail", 19, 3, 0xFF101418, {{17, 1, 0xFE101418}}, {0, 0, 19, 3}, false},
      {"one clear hole", 19, 3, 0xFF101418, {{9, 1, 0}}, {0, 0, 19, 3}, false},
      {"narrower than a block", 3, 2, 0, {{1, 1, 0x80808080}}, {1, 1, 2, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bitmap = gfx::Bitmap::Create(c.width, c.height);
    ASSERT_TRUE(bitmap);
    if (c.ground != 0) bitmap->Erase(c.ground);
    for (const Pixel& p : c.pixels) bitmap->Row(p.y)[p.x] = p.value;
    bitmap->MeasureContent();
    EXPECT_EQ(bitmap->ContentBox(), c.box);
    EXPECT_EQ(bitmap->IsOpaque(), c.opaque);
  }
}

}  // namespace
