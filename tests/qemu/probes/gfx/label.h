#pragma once
// Draws one anti-aliased label with Cairo and FreeType into 32-bit premultiplied B,G,R,A
// pixels, the layout that Graphics Output's Blt takes. Shared by the host check and the
// firmware probe, so both prove the same path through the libraries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace gfxprobe {

struct Pixels {
  std::uint32_t* data;
  int width;
  int height;
  int strideBytes;
};

struct LabelStyle {
  std::uint32_t background;  // 0xAARRGGBB, opaque
  std::uint32_t foreground;  // 0xAARRGGBB, opaque
  double sizePixels;
  double x;
  double baseline;
};

struct LabelResult {
  int changedPixels;     // differ from the background
  int partialPixels;     // neither background nor foreground: the anti-aliased edge
  int foregroundPixels;  // exactly the foreground colour
};

// Paints the background, then the text in face 0 of `font` (TrueType or a collection).
// Nothing when the font cannot be opened or Cairo fails.
std::optional<LabelResult> DrawLabel(Pixels pixels, std::span<const std::uint8_t> font, const char* text,
                                     const LabelStyle& style);

}  // namespace gfxprobe
