#include "toolkit/gfx/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace gfx {

Rect Rect::Intersect(const Rect& o) const {
  Rect r = {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

Rect Rect::Union(const Rect& o) const {
  if (IsEmpty()) return o;
  if (o.IsEmpty()) return *this;
  return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

std::unique_ptr<Bitmap> Bitmap::Create(int width, int height) {
  // Cairo keeps strides in an int; the screen is 1024 wide, so this only refuses garbage.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Zeroed by the allocator: memory fresh from the system is zero already and is not written
  // twice, nor touched before it is drawn on.
  auto* pixels = static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t)));
  if (pixels == nullptr) return nullptr;
  auto* bitmap = new (std::nothrow) Bitmap(pixels, width, height);
  if (bitmap == nullptr) std::free(pixels);
  return std::unique_ptr<Bitmap>(bitmap);
}

std::unique_ptr<Bitmap> Bitmap::CreateDeferred(int width, int height, std::unique_ptr<PixelSource> source) {
  if (!source) return nullptr;
  // The pixels are had now, so that a picture that exists can always be drawn; memory fresh
  // from the system is not touched until the source writes it.
  auto bitmap = Create(width, height);
  if (bitmap) bitmap->source_ = std::move(source);
  return bitmap;
}

Bitmap::~Bitmap() { std::free(pixels_); }

void Bitmap::Fill() const {
  // Taken first: the source reads and writes the picture through its ordinary calls.
  const std::unique_ptr<PixelSource> source = std::move(source_);
  source->Fill(const_cast<Bitmap&>(*this));
}

bool Bitmap::MeasureOpaque() const {
  Filled();
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  for (std::size_t i = 0; i < count; ++i) {
    if ((pixels_[i] >> 24) != 0xFF) return false;
  }
  return true;
}

namespace {

// The first pixel from `from` that is not 0, or `to`. Blocks of eight are tested with one
// branch, which the compiler turns into vector loads: most surfaces are mostly empty rows.
const std::uint32_t* FirstNonZero(const std::uint32_t* from, const std::uint32_t* to) {
  constexpr std::ptrdiff_t kBlock = 8;
  while (to - from >= kBlock) {
    std::uint32_t any = 0;
    for (std::ptrdiff_t i = 0; i < kBlock; ++i) any |= from[i];
    if (any != 0) break;
    from += kBlock;
  }
  while (from != to && *from == 0) ++from;
  return from;
}

// Whether every pixel's alpha is 255: no early exit, so that the loop is vectorised.
bool AllOpaque(const std::uint32_t* from, const std::uint32_t* to) {
  std::uint32_t all = 0xFFFFFFFF;
  for (; from != to; ++from) all &= *from;
  return (all >> 24) == 0xFF;
}

}  // namespace

void Bitmap::MeasureContent() {
  bool opaque = true;
  int left = width_, top = height_, right = 0, bottom = 0;
  std::uint32_t* const pixels = Filled();
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width_;
    const std::uint32_t* end = row + width_;
    const std::uint32_t* first = FirstNonZero(row, end);
    if (first == end) {
      opaque = false;
      continue;
    }
    const std::uint32_t* last = end;
    while (last[-1] == 0) --last;
    if (first != row || last != end) opaque = false;
    if (opaque) opaque = AllOpaque(row, end);
    left = std::min(left, static_cast<int>(first - row));
    right = std::max(right, static_cast<int>(last - row));
    top = std::min(top, y);
    bottom = y + 1;
  }
  opaque_ = opaque;
  content_ = left < right ? Rect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                                 static_cast<float>(bottom)}
                          : Rect{};
}

void Bitmap::Erase(std::uint32_t premultiplied) {
  Filled();
  std::fill(pixels_, pixels_ + static_cast<std::size_t>(width_) * height_, premultiplied);
  content_ = Whole();
}

}  // namespace gfx
