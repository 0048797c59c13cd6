#include "toolkit/gfx/jpeg.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/image/jpeg_math.h"
#include "toolkit/gfx/decode.h"

namespace gfx {
namespace {

using Table = JPEG_HUFFMAN_TABLE;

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

// The tables of one DQT or DHT segment, from its first table to the end its length gives: one
// segment may carry several tables, one after another.
std::span<const std::uint8_t> SegmentTables(std::span<const std::uint8_t> d, std::size_t tablesAt) {
  if (tablesAt < 2 || tablesAt > d.size()) return {};
  const std::size_t length = static_cast<std::size_t>(d[tablesAt - 2] << 8 | d[tablesAt - 1]);
  if (length < 2 || length - 2 > d.size() - tablesAt) return {};
  return d.subspan(tablesAt, length - 2);
}

struct Decoder {
  std::span<const std::uint8_t> data;
  const std::uint8_t* quant[2] = {};  // luma, chroma
  Table tables[4];                    // luma DC, chroma DC, luma AC, chroma AC
  bool haveTable[4] = {};
  Table ignored;  // a Huffman table of another class or id, read only to find the next one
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
      for (std::size_t r = 0; r < table.Count && table.Rows[r].Length <= length; ++r) {
        if (table.Rows[r].Length == length && table.Rows[r].Code == code) {
          *symbol = static_cast<std::uint8_t>(table.Rows[r].Symbol);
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
    for (int k = 0; k < 64; ++k) out[kJpegZigzag[k]] = static_cast<std::int16_t>(zz[k] * q[k]);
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

std::unique_ptr<JpegImage> DecodeJpegRgb(std::span<const std::uint8_t> d) {
  if (!IsJpeg(d)) return nullptr;
  Markers m;
  if (!ParseMarkers(d, &m)) return nullptr;
  auto decoder = std::unique_ptr<Decoder>(new (std::nothrow) Decoder);
  if (!decoder) return nullptr;
  decoder->data = d;

  // Exactly two quantisation and four Huffman tables, however the segments share them out.
  constexpr std::size_t kQuantBytes = 65;  // id byte, 64 8-bit entries
  int quantTables = 0;
  for (int r = 0; r < m.quantCount; ++r) {
    for (auto tables = SegmentTables(d, m.quant[r]); !tables.empty(); tables = tables.subspan(kQuantBytes)) {
      if (tables.size() < kQuantBytes || (tables[0] >> 4) != 0 || ++quantTables > 2) return nullptr;
      const int id = tables[0] & 0x0F;
      if (id < 2) decoder->quant[id] = &tables[1];
    }
  }
  int huffmanTables = 0;
  for (int r = 0; r < m.huffmanCount; ++r) {
    for (auto tables = SegmentTables(d, m.huffman[r]); !tables.empty();) {
      if (++huffmanTables > 4) return nullptr;
      const std::uint8_t klass = tables[0];
      const int index = klass == 0x00 ? 0 : klass == 0x01 ? 1 : klass == 0x10 ? 2 : klass == 0x11 ? 3 : -1;
      const std::size_t used = JpegBuildHuffmanTable(tables, index < 0 ? &decoder->ignored : &decoder->tables[index]);
      if (used == 0) return nullptr;
      if (index >= 0) decoder->haveTable[index] = true;
      tables = tables.subspan(used);
    }
  }
  if (quantTables != 2 || huffmanTables != 4) return nullptr;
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
