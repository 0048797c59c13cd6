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

Bitmap::~Bitmap() { std::free(pixels_); }

bool Bitmap::MeasureOpaque() const {
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  for (std::size_t i = 0; i < count; ++i) {
    if ((pixels_[i] >> 24) != 0xFF) return false;
  }
  return true;
}

void Bitmap::MeasureContent() {
  bool opaque = true;
  int left = width_, top = height_, right = 0, bottom = 0;
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* row = Row(y);
    int first = 0;
    while (first < width_ && row[first] == 0) ++first;
    if (first == width_) {
      opaque = false;
      continue;
    }
    int last = width_;
    while (row[last - 1] == 0) --last;
    if (first != 0 || last != width_) opaque = false;
    for (int x = first; x < last && opaque; ++x) opaque = (row[x] >> 24) == 0xFF;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y + 1;
  }
  opaque_ = opaque;
  content_ = left < right ? Rect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                                 static_cast<float>(bottom)}
                          : Rect{};
}

void Bitmap::Erase(std::uint32_t premultiplied) {
  std::fill(pixels_, pixels_ + static_cast<std::size_t>(width_) * height_, premultiplied);
  content_ = Whole();
}

}  // namespace gfx
