#pragma once
// Typefaces over FreeType, made from TrueType bytes in memory, with the glyph cache that
// measuring and drawing share. Advances are hinted to whole pixels: labels that size
// themselves to their text must measure exactly what they later draw.

#include <cstdint>
#include <memory>
#include <span>

namespace gfx {

struct FontMetrics {
  float ascent = 0;   // negative: above the baseline
  float descent = 0;  // positive: below it
  float leading = 0;
};

// One rendered glyph: its coverage as an A8 mask placed relative to the pen on the baseline.
struct Glyph {
  std::int32_t advance = 0;   // 16.16 fixed point, whole pixels after hinting
  std::int32_t lsbDelta = 0;  // FreeType's hinting deltas, 26.6
  std::int32_t rsbDelta = 0;
  int left = 0;  // mask's left edge from the pen
  int top = 0;   // mask's top edge from the baseline (negative above)
  int width = 0;
  int height = 0;
  int pitch = 0;
  std::uint8_t* mask = nullptr;  // owned by the cache; none for blank glyphs
  void* maskSurface = nullptr;   // the mask as the canvas draws it, owned by the cache
};

class Typeface {
 public:
  // The bytes must outlive the typeface; nothing when FreeType refuses them.
  static std::unique_ptr<Typeface> FromMemory(std::span<const std::uint8_t> bytes);
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  FontMetrics Metrics(int pixelSize);
  // Metrics and mask of a code point at a pixel size, blurred by `blur` pixels when not 0.
  // Cached for the typeface's life; the pointer holds until the next GetGlyph, which may grow
  // the table. Nothing only when even the missing-glyph box fails.
  const Glyph* GetGlyph(std::uint32_t codePoint, int pixelSize, int blur = 0);
  bool HasGlyph(std::uint32_t codePoint) const;

 private:
  struct Entry;
  explicit Typeface(void* face) : face_(face) {}
  bool SelectSize(int pixelSize);
  const Glyph* Render(std::uint32_t codePoint, int pixelSize, int blur);
  bool Grow();

  void* face_;  // FT_Face
  int selectedSize_ = 0;
  Entry* entries_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

// Blurs an A8 mask in place with three passes of a box of the given radius, close to a
// Gaussian. The mask must have room for `radius` pixels of margin on each side.
void BlurMask(std::uint8_t* mask, int width, int height, int pitch, int radius);

}  // namespace gfx
