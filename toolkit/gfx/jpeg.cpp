#include "toolkit/gfx/jpeg.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "toolkit/gfx/decode.h"

namespace gfx {
namespace {

constexpr std::uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr int kMaxRows = 257;  // 256 symbols and the end row

struct Table {
  HuffmanRow rows[kMaxRows];
  std::size_t count = 0;
};

struct Markers {
  std::size_t frame = 0;  // offset of SOF0's length field
  std::size_t quant[2] = {};
  int quantCount = 0;
  std::size_t huffman[4] = {};
  int huffmanCount = 0;
  std::size_t scan = 0;
  bool haveFrame = false;
  bool jfif = false;
};

// The walk looks at every FF byte, as the format's own subset asks; segment bodies are not
// skipped, so markers inside them count too.
bool ParseMarkers(std::span<const std::uint8_t> d, Markers* m) {
  for (std::size_t i = 0; i + 1 < d.size(); ++i) {
    if (d[i] != 0xFF) continue;
    const std::uint8_t marker = d[++i];
    const std::size_t body = i + 1;
    switch (marker) {
      case 0xC0:
        m->frame = body;
        m->haveFrame = true;
        break;
      case 0xC4:
        if (m->huffmanCount == 4) return false;
        m->huffman[m->huffmanCount++] = body + 2;
        break;
      case 0xDB:
        if (m->quantCount == 2) return false;
        m->quant[m->quantCount++] = body + 2;
        break;
      case 0xDA:
        m->scan = body + 12;
        break;
      case 0xDD:
        return false;
      case 0xE0:
        if (body + 7 <= d.size() && std::memcmp(&d[body + 2], "JFIF", 5) == 0) m->jfif = true;
        break;
      case 0xD9:
        return m->haveFrame && m->jfif && m->scan != 0 && m->scan < d.size();
      default:
        break;
    }
  }
  return false;
}

struct Decoder {
  std::span<const std::uint8_t> data;
  const std::uint8_t* quant[2] = {};  // luma, chroma
  Table tables[4];                    // luma DC, chroma DC, luma AC, chroma AC
  bool haveTable[4] = {};
  std::size_t position = 0;
  std::uint8_t byte = 0;
  int bitsUsed = 8;
  std::int16_t predictors[3] = {};
  bool failed = false;

  // The entropy data ends at the data's end: reading past it fails the decode.
  int ReadBit() {
    if (bitsUsed == 8) {
      for (;;) {
        if (position >= data.size()) {
          failed = true;
          return 0;
        }
        std::uint8_t b = data[position++];
        if (b == 0xFF) {
          if (position >= data.size()) {
            failed = true;
            return 0;
          }
          const std::uint8_t next = data[position++];
          if (next != 0x00) continue;  // a marker: skipped with its FF
        }
        byte = b;
        break;
      }
      bitsUsed = 0;
    }
    return (byte >> (7 - bitsUsed++)) & 1;
  }

  bool HuffmanValue(const Table& table, std::uint8_t* symbol, int* value) {
    std::uint16_t code = 0;
    for (int length = 1; length <= 16; ++length) {
      code = static_cast<std::uint16_t>(code << 1 | ReadBit());
      if (failed) return false;
      for (std::size_t r = 0; r < table.count && table.rows[r].length <= length; ++r) {
        if (table.rows[r].length == length && table.rows[r].code == code) {
          *symbol = table.rows[r].symbol;
          const int n = *symbol & 0x0F;
          int bits = 0;
          for (int b = 0; b < n; ++b) bits = bits << 1 | ReadBit();
          if (failed) return false;
          *value = n == 0 ? 0 : ((bits >> (n - 1)) == 0 ? bits - ((1 << n) - 1) : bits);
          return true;
        }
      }
    }
    return false;
  }

  bool Block(int component, std::int16_t* out) {
    const Table& dc = tables[component == 0 ? 0 : 1];
    const Table& ac = tables[component == 0 ? 2 : 3];
    const std::uint8_t* q = quant[component == 0 ? 0 : 1];
    std::int16_t zz[64] = {};
    std::uint8_t symbol = 0;
    int value = 0;
    if (!HuffmanValue(dc, &symbol, &value)) return false;
    predictors[component] = static_cast<std::int16_t>(predictors[component] + value);
    zz[0] = predictors[component];
    for (int k = 1; k < 64;) {
      if (!HuffmanValue(ac, &symbol, &value)) return false;
      if (symbol == 0) break;
      k += symbol >> 4;
      if (k > 63) break;
      zz[k++] = static_cast<std::int16_t>(value);
    }
    for (int k = 0; k < 64; ++k) out[kZigzag[k]] = static_cast<std::int16_t>(zz[k] * q[k]);
    for (int row = 0; row < 8; ++row) JpegIdct8(out + row * 8, 1);
    for (int column = 0; column < 8; ++column) JpegIdct8(out + column, 8);
    if (component == 0) {
      for (int k = 0; k < 64; ++k) out[k] = static_cast<std::int16_t>(out[k] + 128);
    }
    return true;
  }
};

void Store(JpegImage& image, int x, int y, const std::uint32_t* pixels) {
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      const int px = x + column;
      const int py = y + row;
      if (px >= image.paddedWidth || py >= image.paddedHeight) continue;
      const std::uint32_t p = pixels[row * 8 + column];
      std::uint8_t* out = image.rgb.get() + (static_cast<std::size_t>(py) * image.paddedWidth + px) * 3;
      out[0] = static_cast<std::uint8_t>(p >> 16);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p);
    }
  }
}

}  // namespace

bool IsJpeg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool JpegBuildHuffmanTable(std::span<const std::uint8_t> table, HuffmanRow* rows, int capacity, std::size_t* used) {
  if (table.size() < 17) return false;
  std::size_t total = 0;
  for (int i = 1; i <= 16; ++i) total += table[i];
  if (total + 1 > static_cast<std::size_t>(capacity) || table.size() < 17 + total) return false;
  std::uint32_t code = 0;
  std::size_t row = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < table[length]; ++i) {
      // A code that no longer fits its length means the counts describe no prefix code.
      if (code >= (1u << length)) return false;
      rows[row] = {static_cast<std::uint8_t>(length), static_cast<std::uint16_t>(code), table[17 + row]};
      ++row;
      ++code;
    }
    code <<= 1;
  }
  rows[row] = {17, 0, 0};
  *used = row;
  return true;
}

// Even and odd halves of the 8-point transform with 14-bit cosines; 64-bit sums, since damaged
// coefficients may be anything.
void JpegIdct8(std::int16_t* d, int s) {
  constexpr int kC1 = 16069, kC2 = 15137, kC3 = 13623, kC5 = 9102, kC6 = 6270, kC7 = 3196, kC4 = 11585;
  const std::int64_t x0 = d[0], x1 = d[s], x2 = d[2 * s], x3 = d[3 * s], x4 = d[4 * s], x5 = d[5 * s], x6 = d[6 * s],
                     x7 = d[7 * s];
  const std::int64_t e0 = (x0 + x4) * kC4;
  const std::int64_t e1 = (x0 - x4) * kC4;
  const std::int64_t e2 = x2 * kC6 - x6 * kC2;
  const std::int64_t e3 = x2 * kC2 + x6 * kC6;
  const std::int64_t a0 = e0 + e3, a3 = e0 - e3, a1 = e1 + e2, a2 = e1 - e2;
  const std::int64_t o0 = x1 * kC1 + x3 * kC3 + x5 * kC5 + x7 * kC7;
  const std::int64_t o1 = x1 * kC3 - x3 * kC7 - x5 * kC1 - x7 * kC5;
  const std::int64_t o2 = x1 * kC5 - x3 * kC1 + x5 * kC7 + x7 * kC3;
  const std::int64_t o3 = x1 * kC7 - x3 * kC5 + x5 * kC3 - x7 * kC1;
  // Each pass carries the 1/2 of the 8-point transform; two passes give the 1/8 of the 2-D one.
  const auto out = [](std::int64_t v) { return static_cast<std::int16_t>((v + (1 << 14)) >> 15); };
  d[0] = out(a0 + o0);
  d[7 * s] = out(a0 - o0);
  d[s] = out(a1 + o1);
  d[6 * s] = out(a1 - o1);
  d[2 * s] = out(a2 + o2);
  d[5 * s] = out(a2 - o2);
  d[3 * s] = out(a3 + o3);
  d[4 * s] = out(a3 - o3);
}

std::uint32_t JpegYCbCrToRgb(int y, int cb, int cr) {
  // 14-bit fixed point of the JFIF equations, chroma centred on 0.
  const auto clamp = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  const int r = y + ((22970 * cr + 8192) >> 14);
  const int g = y - ((5638 * cb + 11700 * cr + 8192) >> 14);
  const int b = y + ((29032 * cb + 8192) >> 14);
  return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

std::unique_ptr<JpegImage> DecodeJpegRgb(std::span<const std::uint8_t> d) {
  if (!IsJpeg(d)) return nullptr;
  Markers m;
  if (!ParseMarkers(d, &m) || m.quantCount != 2 || m.huffmanCount != 4) return nullptr;
  auto decoder = std::unique_ptr<Decoder>(new (std::nothrow) Decoder);
  if (!decoder) return nullptr;
  decoder->data = d;

  // One DQT segment may hold both tables, one DHT segment all four.
  std::size_t quantAt[2] = {m.quant[0], m.quant[1]};
  if (m.quantCount == 1) quantAt[1] = m.quant[0] + 65;
  for (std::size_t at : quantAt) {
    if (at + 65 > d.size() || (d[at] >> 4) != 0) return nullptr;  // 8-bit tables only
    const int id = d[at] & 0x0F;
    if (id < 2) decoder->quant[id] = &d[at + 1];
  }
  for (int t = 0; t < m.huffmanCount; ++t) {
    const std::size_t at = m.huffman[t];
    if (at >= d.size()) return nullptr;
    const std::uint8_t klass = d[at];
    const int index = klass == 0x00 ? 0 : klass == 0x01 ? 1 : klass == 0x10 ? 2 : klass == 0x11 ? 3 : -1;
    if (index < 0) continue;
    if (!JpegBuildHuffmanTable(d.subspan(at), decoder->tables[index].rows, kMaxRows, &decoder->tables[index].count)) {
      return nullptr;
    }
    decoder->haveTable[index] = true;
  }
  if (decoder->quant[0] == nullptr || decoder->quant[1] == nullptr) return nullptr;
  for (bool have : decoder->haveTable) {
    if (!have) return nullptr;
  }

  const std::size_t f = m.frame;
  if (f + 17 > d.size()) return nullptr;
  const int height = d[f + 3] << 8 | d[f + 4];
  const int width = d[f + 5] << 8 | d[f + 6];
  const std::uint8_t ySampling = d[f + 9];
  if (d[f + 12] != 0x11 || d[f + 15] != 0x11 || (ySampling != 0x11 && ySampling != 0x22)) return nullptr;
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return nullptr;
  const int mcu = ySampling == 0x22 ? 16 : 8;

  auto image = std::unique_ptr<JpegImage>(new (std::nothrow) JpegImage);
  if (!image) return nullptr;
  image->width = width;
  image->height = height;
  image->paddedWidth = (width + 15) & ~15;
  image->paddedHeight = (height + 15) & ~15;
  image->rgb.reset(new (std::nothrow)
                       std::uint8_t[static_cast<std::size_t>(image->paddedWidth) * image->paddedHeight * 3]());
  if (!image->rgb) return nullptr;

  decoder->position = m.scan;
  std::int16_t blocks[6][64];
  std::uint32_t pixels[64];
  const int rows = (height + mcu - 1) / mcu;
  const int columns = (width + mcu - 1) / mcu;
  for (int my = 0; my < rows; ++my) {
    for (int mx = 0; mx < columns; ++mx) {
      const int lumaBlocks = mcu == 16 ? 4 : 1;
      for (int b = 0; b < lumaBlocks; ++b) {
        if (!decoder->Block(0, blocks[b])) return nullptr;
      }
      if (!decoder->Block(1, blocks[lumaBlocks]) || !decoder->Block(2, blocks[lumaBlocks + 1])) return nullptr;
      const std::int16_t* cb = blocks[lumaBlocks];
      const std::int16_t* cr = blocks[lumaBlocks + 1];
      for (int b = 0; b < lumaBlocks; ++b) {
        const int qx = b & 1;
        const int qy = b >> 1;
        for (int i = 0; i < 64; ++i) {
          const int r = i / 8;
          const int c = i % 8;
          const int ci = mcu == 16 ? (r / 2 + 4 * qy) * 8 + (c / 2 + 4 * qx) : i;
          pixels[i] = JpegYCbCrToRgb(blocks[b][i], cb[ci], cr[ci]);
        }
        Store(*image, mx * mcu + qx * 8, my * mcu + qy * 8, pixels);
      }
    }
  }
  return image;
}

std::unique_ptr<Bitmap> DecodeJpeg(std::span<const std::uint8_t> bytes) {
  auto image = DecodeJpegRgb(bytes);
  if (!image) return nullptr;
  return BitmapFromRgbRows(image->rgb.get(), image->width, image->height, image->paddedWidth * 3);
}

}  // namespace gfx
