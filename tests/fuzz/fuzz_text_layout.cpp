// Text layout over arbitrary UTF-16 (lone surrogates, escapes cut short, line feeds, tabs) and
// arbitrary boxes, wrap modes and carets: measuring, breaking, drawing and caret look-ups.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "toolkit/gfx/canvas.h"
#include "toolkit/gfx/font.h"
#include "toolkit/text/text_layout.h"

namespace {

// The file's bytes are static beside the typeface, so they stay in place as long as it does,
// whether or not FromMemory copies them. If loading gives null, the next call tries again.
gfx::Typeface* Face() {
  static std::vector<std::uint8_t> bytes;
  static std::unique_ptr<gfx::Typeface> face;
  if (!face) {
    std::ifstream in(TOOLKIT_TEST_FONT, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    face = gfx::Typeface::FromMemory(bytes);
  }
  return face.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // Six bytes hold the parameters and the rest is text; a shorter input would make size - 6 wrap
  // around.
  if (size < 6) return 0;
  // The range runs from -40 (byte 0) to 470 (byte 255).
  const int width = data[0] * 2 - 40;  // boxes of negative width too
  const int height = data[1];
  const UINT8 wrap = data[2] & 3;
  const UINT16 caret = data[3];
  const int textSize = 6 + data[4] % 40;
  const UINT8 placement = data[5] % 3;
  // One extra unit stays zero as the terminator, and an odd last byte is dropped: 9 input bytes
  // give one text unit plus the zero.
  std::vector<CHAR16> text((size - 6) / 2 + 1, 0);
  std::memcpy(text.data(), data + 6, (size - 6) / 2 * 2);

  TEXT_PAINT paint;
  paint.typeface = Face();
  paint.size = textSize;
  paint.color = 0xFFFFFFFF;
  CTextLayout layout;
  layout.wrapMode = wrap;
  layout.placement = placement;
  layout.lineSpacing = 4;
  layout.caretVisible = 1;
  layout.caretIndex = caret;
  layout.SetText(text.data(), text.size() - 1, &paint);
  layout.box = {3, 2, static_cast<float>(3 + width), static_cast<float>(2 + height)};
  layout.CountLines();
  static auto picture = gfx::Bitmap::Create(160, 120);
  gfx::Canvas canvas(*picture);
  layout.LayoutAndDraw(&canvas, const_cast<CHAR16*>(layout.DisplayText()), layout.DisplayLength(), paint);
  // lastLine is itself a valid line, hence the inclusive bound.
  for (UINT16 line = 0; line <= layout.lastLine; ++line) {
    layout.CharIndexAtX(3, line, static_cast<float>(caret));
    layout.CharIndexAtX(4, line, static_cast<float>(caret));
    layout.NearestCharIndexAtX(line, static_cast<float>(caret));
  }
  return 0;
}
