#include "engine/core/image/jpeg_math.h"

UINTN JpegBuildHuffmanTable(std::span<const UINT8> table, JPEG_HUFFMAN_TABLE* out) {
  constexpr UINTN kHeader = 17;  // class/id byte and 16 counts
  if (table.size() < kHeader) return 0;
  UINTN total = 0;
  for (UINTN length = 1; length <= 16; ++length) total += table[length];
  if (total > 256 || table.size() - kHeader < total) return 0;
  UINT32 code = 0;
  UINTN row = 0;
  for (UINT16 length = 1; length <= 16; ++length) {
    for (UINTN i = 0; i < table[length]; ++i) {
      // A code that no longer fits its length: the counts describe no prefix code.
      if (code >= (1u << length)) return 0;
      out->Rows[row] = {length, static_cast<UINT16>(code), table[kHeader + row]};
      ++row;
      ++code;
    }
    code <<= 1;
  }
  out->Rows[row] = {kJpegTableEnd, 0, 0};
  out->Count = row;
  return kHeader + total;
}

namespace {
// Products of 14-bit constants; 64-bit so that damaged coefficients cannot overflow.
INT32 Mul(INT64 value, INT64 constant) { return static_cast<INT32>((value * constant) >> 14); }
}  // namespace

void JpegIdct8(INT16* d, UINTN s) {
  const INT32 x0 = d[0], x1 = d[s], x2 = d[2 * s], x3 = d[3 * s], x4 = d[4 * s], x5 = d[5 * s], x6 = d[6 * s],
              x7 = d[7 * s];
  const INT32 e = Mul(INT64{x7} + x5 + x1 + x3, 11585);
  const INT32 f = Mul(INT64{x1} + x3 + e, 8867);
  const INT32 g = Mul(INT64{x3} + x5, 11585);
  const INT32 a4 = Mul(x4, 11585);
  const INT32 a0 = Mul(x0, 11585);
  const INT64 l = INT64{a0} + a4;
  const INT64 h = INT64{a0} - a4;
  const INT32 m = Mul(INT64{x6} + x2, 11585);
  const INT32 o = Mul(INT64{x2} + m, 8867);
  const INT32 b = Mul(INT64{x2} - m, 21407);
  const INT32 r = Mul(INT64{x1} + g + f, 8352);
  const INT32 e2 = Mul(INT64{x1} + x3 - e, 21407);
  const INT32 t = Mul(INT64{x1} + e2 - g, 9852);
  const INT32 e3 = Mul(INT64{x1} - g - e2, 14745);
  const INT32 dd = Mul(INT64{x1} + g - f, 41990);
  const auto out = [](INT64 v) { return static_cast<INT16>(v >> 1); };
  d[0] = out(l + o + r);
  d[7 * s] = out(l + o - r);
  d[s] = out(h + b + t);
  d[6 * s] = out(h + b - t);
  d[2 * s] = out(h + e3 - b);
  d[5 * s] = out(h - b - e3);
  d[3 * s] = out(l + dd - o);
  d[4 * s] = out(l - o - dd);
}

UINT32 JpegYCbCrToRgb(INT32 y, INT32 cb, INT32 cr) {
  const INT64 luma = INT64{y} * 16384;
  const auto channel = [](INT64 v) -> UINT32 {
    const INT16 c = static_cast<INT16>(v >> 14);
    return c < 0 ? 0 : c > 255 ? 255 : static_cast<UINT32>(c);
  };
  const UINT32 red = channel(luma + INT64{cr} * 23400);
  const UINT32 green = channel(luma - INT64{cb} * 5638 - INT64{cr} * 11700);
  const UINT32 blue = channel(luma + ((INT64{cb} * 5638) >> 3) + INT64{cb} * 28190);
  return red << 16 | green << 8 | blue;
}
