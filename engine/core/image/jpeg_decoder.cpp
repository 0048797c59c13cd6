// The power-on JPEG decoder: the baseline subset that the platform's pictures use.

#include <string.h>

#include <new>

#include "engine/core/image/decoders.h"
#include "engine/core/image/jpeg_math.h"
#include "engine/core/util/memory.h"
#include "platform/base/owners.h"

namespace {

namespace marker {
constexpr UINT8 kStartOfImage = 0xD8;
constexpr UINT8 kBaselineFrame = 0xC0;
constexpr UINT8 kHuffmanTables = 0xC4;
constexpr UINT8 kQuantisationTables = 0xDB;
constexpr UINT8 kStartOfScan = 0xDA;
constexpr UINT8 kRestartInterval = 0xDD;
constexpr bool IsRestart(UINT8 m) { return m >= 0xD0 && m <= 0xD7; }
constexpr bool IsApplication(UINT8 m) { return m >= 0xE0 && m <= 0xEF; }
constexpr bool IsExtension(UINT8 m) { return m >= 0xF0 && m <= 0xFE; }
}  // namespace marker

// Table slots by role: Y takes DC 0, AC 0 and quantisation 0; Cb and Cr the others.
enum Huffman : UINTN { kLumaDc, kChromaDc, kLumaAc, kChromaAc, kHuffmanCount };

constexpr UINT8 kSampling1x1 = 0x11;
constexpr UINT8 kSampling2x2 = 0x22;
constexpr UINT16 kSearchLimit = 0xFFFE;

struct JpegDecoder {
  std::span<const UINT8> data;
  UINTN frame;  // offset of the SOF0 length field
  const UINT8* quant[2];
  BOOLEAN haveQuant[2];
  JPEG_HUFFMAN_TABLE tables[kHuffmanCount];
  BOOLEAN haveTable[kHuffmanCount];
  UINTN tableCount;
  UINTN quantCount;
  UINT16 restartInterval;
  UINTN scan;  // first byte of the entropy-coded data
  // Bit reader.
  UINTN position;
  UINT8 byte;
  UINT8 bitsUsed;
  INT16 predictors[3];
  // Output.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* out;
  UINTN paddedWidth;
  UINTN paddedHeight;

  UINT16 Be16(UINTN at) const { return static_cast<UINT16>(data[at] << 8 | data[at + 1]); }

  bool ReadHuffmanSegment(std::span<const UINT8> body) {
    while (!body.empty()) {
      const UINT8 id = body[0];
      const UINTN slot = id == 0x00   ? kLumaDc
                         : id == 0x01 ? kChromaDc
                         : id == 0x10 ? kLumaAc
                         : id == 0x11 ? kChromaAc
                                      : 4;
      if (slot == kHuffmanCount || haveTable[slot]) return false;
      const UINTN used = JpegBuildHuffmanTable(body, &tables[slot]);
      if (used == 0) return false;
      haveTable[slot] = TRUE;
      ++tableCount;
      body = body.subspan(used);
    }
    return true;
  }

  bool ReadQuantisationSegment(std::span<const UINT8> body) {
    constexpr UINTN kTableBytes = 65;  // id byte, 64 8-bit entries
    while (!body.empty()) {
      const UINT8 id = body[0];
      if (id > 1 || haveQuant[id] || body.size() < kTableBytes) return false;
      quant[id] = body.data() + 1;
      haveQuant[id] = TRUE;
      ++quantCount;
      body = body.subspan(kTableBytes);
    }
    return true;
  }

  bool ReadFrame(std::span<const UINT8> body) {
    // Precision, height, width, three components of (id, sampling, table).
    if (frame != 0 || body.size() < 15 || body[0] != 8 || body[5] != 3) return false;
    return true;
  }

  // Walks the segments up to the scan; segments are passed over by their own lengths.
  bool ParseMarkers() {
    if (data.size() < 2 || data[0] != 0xFF || data[1] != marker::kStartOfImage) return false;
    UINTN at = 2;
    for (;;) {
      if (data.size() - at < 2 || data[at] != 0xFF) return false;
      const UINT8 m = data[at + 1];
      if (m == marker::kStartOfImage || marker::IsRestart(m)) {
        at += 2;
        continue;
      }
      const bool segment = m == marker::kBaselineFrame || m == marker::kHuffmanTables ||
                           m == marker::kQuantisationTables || m == marker::kStartOfScan ||
                           m == marker::kRestartInterval || marker::IsApplication(m) || marker::IsExtension(m);
      if (!segment || data.size() - at < 4) return false;
      const UINTN length = Be16(at + 2);
      if (length < 2 || data.size() - at - 2 < length) return false;
      const auto body = data.subspan(at + 4, length - 2);
      bool ok = true;
      switch (m) {
        case marker::kBaselineFrame:
          ok = ReadFrame(body);
          frame = at + 2;
          break;
        case marker::kHuffmanTables:
          ok = ReadHuffmanSegment(body);
          break;
        case marker::kQuantisationTables:
          ok = ReadQuantisationSegment(body);
          break;
        case marker::kRestartInterval:
          ok = body.size() >= 2;
          if (ok) restartInterval = Be16(at + 4);
          break;
        case marker::kStartOfScan:
          // One scan of the three components: count, three (id, tables), three spectral bytes.
          if (body.size() < 10 || body[0] != 3) return false;
          scan = at + 2 + length;
          return frame != 0 && quantCount == 2 && tableCount == kHuffmanCount;
        default:
          break;
      }
      if (!ok) return false;
      at += 2 + length;
    }
  }

  // Bits come most significant first; a stuffed FF 00 is FF, and FF before any other byte
  // skips both and gives the byte after them. Past the end every bit is 0.
  UINT32 ReadBit() {
    if (bitsUsed == 8) {
      UINT8 b = 0;
      if (position < data.size()) {
        b = data[position++];
        if (b == 0xFF && position < data.size()) {
          const UINT8 next = data[position++];
          if (next != 0x00) b = position < data.size() ? data[position++] : 0;
        }
      }
      byte = b;
      bitsUsed = 0;
    }
    return (byte >> (7 - bitsUsed++)) & 1;
  }

  // The symbol, and its value extended from the bits that follow; symbol 0 and value 0 when
  // no code matches within the search limit.
  void DecodeHuffmanValue(const JPEG_HUFFMAN_TABLE& table, INT32* value, UINT8* symbol) {
    *value = 0;
    *symbol = 0;
    UINT32 code = 0;
    UINTN row = 0;
    for (UINT32 bits = 1; bits <= kSearchLimit; ++bits) {
      code = (code << 1 | ReadBit()) & 0xFFFF;
      if (bits > 16) continue;  // no row is this long: the bits are only used up
      for (; row < table.Count && table.Rows[row].Length < bits; ++row) {
      }
      for (UINTN r = row; r < table.Count && table.Rows[r].Length == bits; ++r) {
        if (table.Rows[r].Code != code) continue;
        *symbol = static_cast<UINT8>(table.Rows[r].Symbol);
        const UINT32 n = *symbol & 0x0F;
        INT32 magnitude = 0;
        for (UINT32 i = 0; i < n; ++i) magnitude = magnitude << 1 | static_cast<INT32>(ReadBit());
        if (n != 0) *value = (magnitude >> (n - 1)) == 0 ? magnitude - ((1 << n) - 1) : magnitude;
        return;
      }
    }
  }

  void DecodeBlock(UINTN component, INT16* block) {
    const JPEG_HUFFMAN_TABLE& dc = tables[component == 0 ? kLumaDc : kChromaDc];
    const JPEG_HUFFMAN_TABLE& ac = tables[component == 0 ? kLumaAc : kChromaAc];
    const UINT8* q = quant[component == 0 ? 0 : 1];
    INT16 zz[64] = {};
    INT32 value = 0;
    UINT8 symbol = 0;
    DecodeHuffmanValue(dc, &value, &symbol);
    predictors[component] = static_cast<INT16>(predictors[component] + value);
    zz[0] = predictors[component];
    for (UINTN k = 1; k < 64;) {
      DecodeHuffmanValue(ac, &value, &symbol);
      if (symbol == 0) break;
      k += symbol >> 4;
      if (k > 63) break;
      zz[k++] = static_cast<INT16>(value);
    }
    for (UINTN k = 0; k < 64; ++k) block[kJpegZigzag[k]] = static_cast<INT16>(zz[k] * q[k]);
    for (UINTN row = 0; row < 8; ++row) JpegIdct8(block + row * 8, 1);
    for (UINTN column = 0; column < 8; ++column) JpegIdct8(block + column, 8);
    if (component == 0) {
      for (UINTN k = 0; k < 64; ++k) block[k] = static_cast<INT16>(block[k] + 128);
    }
  }

  void StoreBlock(UINTN x, UINTN y, const UINT32* pixels) {
    for (UINTN row = 0; row < 8 && y + row < paddedHeight; ++row) {
      for (UINTN column = 0; column < 8 && x + column < paddedWidth; ++column) {
        const UINT32 p = pixels[row * 8 + column];
        EFI_GRAPHICS_OUTPUT_BLT_PIXEL& o = out[(y + row) * paddedWidth + x + column];
        o.Blue = static_cast<UINT8>(p);
        o.Green = static_cast<UINT8>(p >> 8);
        o.Red = static_cast<UINT8>(p >> 16);
      }
    }
  }

  // Decodes and stores one MCU at (x, y): one or four Y blocks, then Cb and Cr.
  void DecodeMcu(UINTN x, UINTN y, bool large, INT16 (*blocks)[64], UINT32* pixels) {
    const UINTN luma = large ? 4 : 1;
    for (UINTN b = 0; b < luma; ++b) DecodeBlock(0, blocks[b]);
    DecodeBlock(1, blocks[luma]);
    DecodeBlock(2, blocks[luma + 1]);
    const INT16* cb = blocks[luma];
    const INT16* cr = blocks[luma + 1];
    for (UINTN b = 0; b < luma; ++b) {
      const UINTN right = b & 1;
      const UINTN lower = b >> 1;
      for (UINTN i = 0; i < 64; ++i) {
        const UINTN chroma = large ? (i / 8 / 2 + 4 * lower) * 8 + (i % 8 / 2 + 4 * right) : i;
        pixels[i] = JpegYCbCrToRgb(blocks[b][i], cb[chroma], cr[chroma]);
      }
      StoreBlock(x + right * 8, y + lower * 8, pixels);
    }
  }

  // After every restart interval's last MCU a restart marker resets the predictors and the
  // bit reader's partial byte.
  void TakeRestart() {
    if (data.size() - position < 2 || data[position] != 0xFF || !marker::IsRestart(data[position + 1])) return;
    position += 2;
    bitsUsed = 8;
    predictors[0] = predictors[1] = predictors[2] = 0;
  }

  void DecodeMcus(UINTN width, UINTN height, bool large) {
    const UINTN size = large ? 16 : 8;
    INT16 blocks[6][64];
    UINT32 pixels[64];
    const UINTN rows = (height + size - 1) / size;
    const UINTN columns = (width + size - 1) / size;
    UINTN index = 0;
    for (UINTN my = 0; my < rows; ++my) {
      for (UINTN mx = 0; mx < columns; ++mx) {
        DecodeMcu(mx * size, my * size, large, blocks, pixels);
        if (restartInterval != 0 && ++index % restartInterval == 0) TakeRestart();
      }
    }
  }
};

// The picture's rows moved together to its own width, in the same buffer.
void CropRows(EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels, UINTN paddedWidth, UINTN width, UINTN height) {
  for (UINTN row = 1; row < height; ++row) {
    memmove(pixels + row * width, pixels + row * paddedWidth, width * sizeof(*pixels));
  }
}

}  // namespace

EFI_STATUS DecodeJpegToBlt(const void* image, UINTN size, EFI_GRAPHICS_OUTPUT_BLT_PIXEL** pixels, UINTN* pixelsSize,
                           UINTN* height, UINTN* width) {
  if (image == nullptr || pixels == nullptr || pixelsSize == nullptr || height == nullptr || width == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  void* memory = PoolAlloc(sizeof(JpegDecoder));
  if (memory == nullptr) return EFI_OUT_OF_RESOURCES;
  PoolPtr<JpegDecoder> decoder(new (memory) JpegDecoder());
  JpegDecoder& d = *decoder.Get();
  d.data = std::span<const UINT8>(static_cast<const UINT8*>(image), size);
  if (!d.ParseMarkers()) return EFI_UNSUPPORTED;
  const UINTN h = d.Be16(d.frame + 3);
  const UINTN w = d.Be16(d.frame + 5);
  const UINT8 ySampling = d.data[d.frame + 9];
  // Other samplings would decode to a black picture: they are refused instead.
  if (d.data[d.frame + 12] != kSampling1x1 || d.data[d.frame + 15] != kSampling1x1 ||
      (ySampling != kSampling1x1 && ySampling != kSampling2x2)) {
    return EFI_UNSUPPORTED;
  }
  if (w == 0 || h == 0) return EFI_UNSUPPORTED;
  d.paddedWidth = (w + 15) & ~UINTN{15};
  d.paddedHeight = (h + 15) & ~UINTN{15};
  const UINT64 padded = UINT64{d.paddedWidth} * d.paddedHeight;
  if (padded >= kMaxPicturePixels) return EFI_UNSUPPORTED;
  const UINTN needed = static_cast<UINTN>(padded * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  const bool allocated = *pixels == nullptr;
  if (allocated) {
    *pixels = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(PoolAllocZero(needed));
    if (*pixels == nullptr) return EFI_OUT_OF_RESOURCES;
    *pixelsSize = needed;
  } else if (*pixelsSize < needed) {
    *pixelsSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  } else {
    memset(*pixels, 0, needed);
  }
  d.out = *pixels;
  d.position = d.scan;
  d.bitsUsed = 8;
  d.DecodeMcus(w, h, ySampling == kSampling2x2);
  *height = h;
  if (w == d.paddedWidth) {
    *width = d.paddedWidth;
    return EFI_SUCCESS;
  }
  CropRows(*pixels, d.paddedWidth, w, h);
  *width = w;
  if (allocated) *pixelsSize = w * h * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  return EFI_SUCCESS;
}
