/*
 * Loads a font from memory with FreeType and keeps each rendered glyph in a hash table keyed by
 * code point, pixel size and blur. GetGlyph searches the table and falls back to Render, which may
 * enlarge it, then draws, blurs and stores the glyph. The face has one current size at a time, so
 * size-dependent work goes through SelectSize first.
 */
#include "toolkit/gfx/font.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <new>

namespace gfx {

// Copies are shallow: the glyph's mask and surface belong to whichever table holds the entry, and
// the typeface's destructor frees them.
struct Typeface::Entry {
  bool used = false;
  std::uint32_t codePoint = 0;
  int pixelSize = 0;
  int blur = 0;
  Glyph glyph;
};

namespace {

// One FreeType library for the driver's life: faces outlive any single user of them.
FT_Library Library() {
  static FT_Library library = nullptr;
  if (library == nullptr && FT_Init_FreeType(&library) != 0) library = nullptr;
  return library;
}

FT_Face Face(void* face) { return static_cast<FT_Face>(face); }

std::size_t Hash(std::uint32_t codePoint, int size, int blur) {
  std::size_t h = codePoint * 0x9E3779B1u;
  h ^= static_cast<std::size_t>(size) * 0x85EBCA6Bu + static_cast<std::size_t>(blur) * 0xC2B2AE35u;
  // Folds higher bits down, because the table picks a slot from the low bits only.
  return h ^ (h >> 15);
}

// Keeps a box blur's running sum inside one row or column; pixels outside count as 0.
void BoxPass(std::uint8_t* line, int count, int step, int radius, std::uint8_t* scratch) {
  const int taps = 2 * radius + 1;
  int sum = 0;
  for (int i = 0; i < std::min(radius, count); ++i) sum += line[i * step];
  for (int i = 0; i < count; ++i) {
    if (i + radius < count) sum += line[(i + radius) * step];
    if (i - radius - 1 >= 0) sum -= line[(i - radius - 1) * step];
    // Results wait in scratch, since the running sum still has to subtract the original values.
    scratch[i] = static_cast<std::uint8_t>(sum / taps);
  }
  for (int i = 0; i < count; ++i) line[i * step] = scratch[i];
}

}  // namespace

// Two box passes give a softer falloff than one and reach 2 * radius pixels, which is the margin
// callers leave. Without scratch memory the mask stays sharp.
void BlurMask(std::uint8_t* mask, int width, int height, int pitch, int radius) {
  if (radius <= 0 || width <= 0 || height <= 0) return;
  auto* scratch = new (std::nothrow) std::uint8_t[std::max(width, height)];
  if (scratch == nullptr) return;
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < height; ++y) BoxPass(mask + y * pitch, width, 1, radius, scratch);
    for (int x = 0; x < width; ++x) BoxPass(mask + x, height, pitch, radius, scratch);
  }
  delete[] scratch;
}

// FreeType reads from the caller's bytes without copying them, so they must outlive the typeface.
std::unique_ptr<Typeface> Typeface::FromMemory(std::span<const std::uint8_t> bytes) {
  FT_Library library = Library();
  if (library == nullptr || bytes.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) return nullptr;
  auto* typeface = new (std::nothrow) Typeface(face);
  // No typeface took ownership of the face, so it is released here.
  if (typeface == nullptr) FT_Done_Face(face);
  return std::unique_ptr<Typeface>(typeface);
}

Typeface::~Typeface() {
  for (std::size_t i = 0; i < capacity_; ++i) {
    if (!entries_[i].used) continue;
    if (entries_[i].glyph.maskSurface != nullptr) {
      // The surface points into the mask, so it goes first.
      cairo_surface_destroy(static_cast<cairo_surface_t*>(entries_[i].glyph.maskSurface));
    }
    delete[] entries_[i].glyph.mask;
  }
  delete[] entries_;
  FT_Done_Face(Face(face_));
}

bool Typeface::SelectSize(int pixelSize) {
  if (pixelSize == selectedSize_) return true;
  if (FT_Set_Pixel_Sizes(Face(face_), 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
  // Recorded only after success, so a failed size is tried again next time.
  selectedSize_ = pixelSize;
  return true;
}

FontMetrics Typeface::Metrics(int pixelSize) {
  if (pixelSize <= 0 || !SelectSize(pixelSize)) return {};
  const FT_Size_Metrics& m = Face(face_)->size->metrics;
  FontMetrics metrics;
  // FreeType measures in 1/64 pixel with y upwards; negating gives y downwards, so an ascender of
  // 896 becomes -14.
  metrics.ascent = -static_cast<float>(m.ascender) / 64.0f;
  metrics.descent = -static_cast<float>(m.descender) / 64.0f;
  metrics.leading = static_cast<float>(m.height - (m.ascender - m.descender)) / 64.0f;
  return metrics;
}

bool Typeface::HasGlyph(std::uint32_t codePoint) const { return FT_Get_Char_Index(Face(face_), codePoint) != 0; }

// The capacity stays a power of two, as the slot masks require. Glyph pointers handed out earlier
// point into the old array and end here; on failure that array is kept.
bool Typeface::Grow() {
  const std::size_t capacity = capacity_ == 0 ? 256 : capacity_ * 2;
  auto* entries = new (std::nothrow) Entry[capacity];
  if (entries == nullptr) return false;
  for (std::size_t i = 0; i < capacity_; ++i) {
    if (!entries_[i].used) continue;
    const Entry& old = entries_[i];
    std::size_t slot = Hash(old.codePoint, old.pixelSize, old.blur) & (capacity - 1);
    while (entries[slot].used) slot = (slot + 1) & (capacity - 1);
    entries[slot] = old;
  }
  delete[] entries_;
  entries_ = entries;
  capacity_ = capacity;
  return true;
}

const Glyph* Typeface::GetGlyph(std::uint32_t codePoint, int pixelSize, int blur) {
  if (pixelSize <= 0) return nullptr;
  if (capacity_ != 0) {
    std::size_t slot = Hash(codePoint, pixelSize, blur) & (capacity_ - 1);
    // Probing stops at an unused slot, and one always exists because the table is at most half
    // full.
    for (; entries_[slot].used; slot = (slot + 1) & (capacity_ - 1)) {
      const Entry& e = entries_[slot];
      if (e.codePoint == codePoint && e.pixelSize == pixelSize && e.blur == blur) return &e.glyph;
    }
  }
  return Render(codePoint, pixelSize, blur);
}

const Glyph* Typeface::Render(std::uint32_t codePoint, int pixelSize, int blur) {
  // With 256 slots, the 129th glyph makes 258 > 256 and doubles the table.
  if ((used_ + 1) * 2 > capacity_ && !Grow()) return nullptr;
  if (!SelectSize(pixelSize)) return nullptr;
  FT_Face face = Face(face_);
  // A missing code point loads glyph 0, the face's box: visible, and measured like any other.
  if (FT_Load_Char(face, codePoint, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return nullptr;
  FT_GlyphSlot slot = face->glyph;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return nullptr;

  Entry entry;
  entry.used = true;
  entry.codePoint = codePoint;
  entry.pixelSize = pixelSize;
  entry.blur = blur;
  Glyph& g = entry.glyph;
  // Rounds the advance to whole pixels and converts 26.6 to 16.16 fixed point: 650 becomes 640,
  // then 655360, which is 10 pixels.
  g.advance = static_cast<std::int32_t>(((slot->advance.x + 32) & ~63) << 10);
  g.lsbDelta = static_cast<std::int32_t>(slot->lsb_delta);
  g.rsbDelta = static_cast<std::int32_t>(slot->rsb_delta);
  const FT_Bitmap& source = slot->bitmap;
  const int margin = 2 * blur;
  // A blank glyph, such as a space, is still stored for its advance, with no mask to draw.
  if (source.width > 0 && source.rows > 0 && source.pixel_mode == FT_PIXEL_MODE_GRAY) {
    g.width = static_cast<int>(source.width) + 2 * margin;
    g.height = static_cast<int>(source.rows) + 2 * margin;
    g.pitch = cairo_format_stride_for_width(CAIRO_FORMAT_A8, g.width);
    g.left = slot->bitmap_left - margin;
    g.top = -slot->bitmap_top - margin;
    g.mask = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(g.pitch) * g.height]();
    if (g.mask == nullptr) return nullptr;
    for (unsigned row = 0; row < source.rows; ++row) {
      // Copied row by row, as the two pitches can differ and the margin shifts each row.
      std::memcpy(g.mask + (row + margin) * g.pitch + margin, source.buffer + row * source.pitch, source.width);
    }
    BlurMask(g.mask, g.width, g.height, g.pitch, blur);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(g.mask, CAIRO_FORMAT_A8, g.width, g.height, g.pitch);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      g.maskSurface = surface;
    } else {
      cairo_surface_destroy(surface);
    }
  }
  // Computed only now, because Grow may have changed the capacity.
  std::size_t index = Hash(codePoint, pixelSize, blur) & (capacity_ - 1);
  while (entries_[index].used) index = (index + 1) & (capacity_ - 1);
  entries_[index] = entry;
  ++used_;
  return &entries_[index].glyph;
}

}  // namespace gfx
