#pragma once
// A picture in memory: 32-bit premultiplied pixels in B,G,R,A byte order (Blt's order, and
// Cairo's ARGB32 on this little-endian machine), rows packed at width x 4 bytes.

#include <cstdint>
#include <memory>

namespace gfx {

// 0xAARRGGBB, straight alpha: how the toolkit names colours.
using Argb = std::uint32_t;

constexpr std::uint8_t AlphaOf(Argb c) { return static_cast<std::uint8_t>(c >> 24); }

// The premultiplied pixel of a straight colour.
constexpr std::uint32_t Premultiply(Argb c) {
  const std::uint32_t a = c >> 24;
  const auto scale = [a](std::uint32_t v) { return (v * a + 127) / 255; };
  return a << 24 | scale((c >> 16) & 0xFF) << 16 | scale((c >> 8) & 0xFF) << 8 | scale(c & 0xFF);
}

struct Rect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
  bool IsEmpty() const { return !(left < right && top < bottom); }
  // Strict: rectangles that only touch do not overlap, and empty ones never do.
  bool Overlaps(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
  bool Contains(const Rect& o) const {
    return left <= o.left && top <= o.top && right >= o.right && bottom >= o.bottom;
  }
  Rect Intersect(const Rect& o) const;
  Rect Union(const Rect& o) const;
  Rect Outset(float d) const { return {left - d, top - d, right + d, bottom + d}; }
  bool operator==(const Rect&) const = default;
};

class Bitmap;

// What fills a picture's pixels when they are first asked for: a picture that only a hidden
// page shows costs no decoding until that page is drawn.
class PixelSource {
 public:
  virtual ~PixelSource() = default;
  // Writes the picture into the target's pixels, which are transparent when it starts, and sets
  // its opacity. A source that fails leaves the picture transparent.
  virtual void Fill(Bitmap& target) = 0;
};

class Bitmap {
 public:
  // A transparent picture, or nothing when its pixels cannot be had.
  static std::unique_ptr<Bitmap> Create(int width, int height);
  // A picture of a known size whose pixels the source writes the first time anything reads
  // them (pixels, rows, opacity, content box) or writes them.
  static std::unique_ptr<Bitmap> CreateDeferred(int width, int height, std::unique_ptr<PixelSource> source);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int StrideBytes() const { return width_ * 4; }
  std::uint32_t* Pixels() { return Filled(); }
  const std::uint32_t* Pixels() const { return Filled(); }
  std::uint32_t* Row(int y) { return Filled() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* Row(int y) const { return Filled() + static_cast<std::size_t>(y) * width_; }

  // Opaque pictures cover what lies beneath them wherever they are drawn whole.
  bool IsOpaque() const {
    Filled();
    return opaque_;
  }
  void SetOpaque(bool opaque) {
    Filled();
    opaque_ = opaque;
  }
  // Whether every pixel's alpha is 255, measured.
  bool MeasureOpaque() const;
  // Measures what the pixels hold now: whether they are all opaque, and the smallest box
  // outside which every pixel is 0 (transparent). Drawing the picture can then skip the rest;
  // whoever writes the pixels afterwards measures again, or the box stays the whole picture.
  void MeasureContent();
  // In the picture's own pixels; empty when every pixel is transparent.
  const Rect& ContentBox() const {
    Filled();
    return content_;
  }
  void ForgetContentBox() {
    Filled();
    content_ = Whole();
  }

  // Also forgets the measured box: the whole picture counts as content.
  void Erase(std::uint32_t premultiplied);

 private:
  Bitmap(std::uint32_t* pixels, int width, int height)
      : pixels_(pixels), width_(width), height_(height), content_(Whole()) {}
  Rect Whole() const { return {0, 0, static_cast<float>(width_), static_cast<float>(height_)}; }
  // The pixels, filled by the source first if it has not run yet. A picture is only ever made
  // by new, never as a const object, so the source may write through a const picture.
  std::uint32_t* Filled() const {
    if (source_) Fill();
    return pixels_;
  }
  void Fill() const;

  std::uint32_t* pixels_;
  int width_;
  int height_;
  // Set by the source when it fills the pixels: mutable, since filling is reading's first step.
  mutable bool opaque_ = false;
  mutable Rect content_;
  mutable std::unique_ptr<PixelSource> source_;
};

}  // namespace gfx
