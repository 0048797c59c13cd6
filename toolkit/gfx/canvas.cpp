/*
 * Draws shapes, pictures and glyphs into a Bitmap through a Cairo surface that shares its pixels.
 * Shape methods start a new path, add their outline and hand it to Finish, which sets the source
 * and fills or strokes. Code that writes the pixels directly, such as Fill and BlendBitmap, must
 * call Flush before and MarkDirty after, or Cairo and the bitmap may disagree. BlendBitmap,
 * RotateBitmap and BoxBlur compute pixels themselves, without Cairo's transform or clip.
 */
#include "toolkit/gfx/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace gfx {
namespace {

// The surface borrows the bitmap's pixels, so it must be destroyed before they are freed. Cairo
// reports failure through an error surface, not null, so the result can always be passed to
// cairo_surface_destroy.
cairo_surface_t* Wrap(const Bitmap& bitmap) {
  // Cairo only reads a source surface; the const is ours to keep.
  auto* pixels = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bitmap.Pixels()));
  return cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, bitmap.Width(), bitmap.Height(),
                                             bitmap.StrideBytes());
}

// Takes a straight colour, as Cairo does its own premultiplying: 0x80FF0000 becomes red 1.0 at
// alpha 128 / 255, about 0.5.
void SetColor(cairo_t* cr, Argb c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        (c >> 24) / 255.0);
}

void AddColorStop(cairo_pattern_t* pattern, double offset, Argb c) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                    (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

void RoundRectPath(cairo_t* cr, const Rect& r, float radius) {
  // The radius is held to half the shorter side so that opposite corners cannot overlap: a 10 by
  // 40 rectangle asked for 8 gets 5.
  const double rad = std::min<double>(radius, std::min(r.Width(), r.Height()) / 2.0);
  if (rad <= 0) {
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    return;
  }
  constexpr double kQuarter = std::numbers::pi / 2;
  // Without a new sub-path, Cairo would join any current point to the first arc with a line. The
  // arcs then run clockwise from the top right, and Cairo adds the straight sides between them.
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.right - rad, r.top + rad, rad, -kQuarter, 0);
  cairo_arc(cr, r.right - rad, r.bottom - rad, rad, 0, kQuarter);
  cairo_arc(cr, r.left + rad, r.bottom - rad, rad, kQuarter, 2 * kQuarter);
  cairo_arc(cr, r.left + rad, r.top + rad, rad, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

// Clamped to be non-negative, so adding a half and truncating rounds to nearest.
std::uint8_t Clamp255(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
}

}  // namespace

// On failure both members stay null, which IsValid reports. The Cairo drawing methods then do
// nothing, while Fill and BlendBitmap still write to the bitmap.
Canvas::Canvas(Bitmap& target) : target_(target) {
  cairo_surface_t* surface = Wrap(target);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    // A failed cairo_create still returns an object that has to be released.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return;
  }
  surface_ = surface;
  cr_ = cr;
}

// The flush brings pending drawing into the bitmap. The context holds its own reference to the
// surface, so both references are dropped.
Canvas::~Canvas() {
  if (cr_ == nullptr) return;
  cairo_surface_flush(static_cast<cairo_surface_t*>(surface_));
  cairo_destroy(cr_);
  cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
}

void Canvas::Save() {
  if (cr_ != nullptr) cairo_save(cr_);
}
void Canvas::Restore() {
  if (cr_ != nullptr) cairo_restore(cr_);
}
void Canvas::Translate(float dx, float dy) {
  if (cr_ != nullptr) cairo_translate(cr_, dx, dy);
}
void Canvas::Scale(float sx, float sy) {
  if (cr_ != nullptr) cairo_scale(cr_, sx, sy);
}

// Cairo applies the latest transform to coordinates first, so a point is moved by (-cx, -cy),
// turned about the origin, then moved back. Positive angles are clockwise because y grows
// downwards.
void Canvas::Rotate(float degrees, float cx, float cy) {
  if (cr_ == nullptr) return;
  cairo_translate(cr_, cx, cy);
  cairo_rotate(cr_, degrees * std::numbers::pi / 180.0);
  cairo_translate(cr_, -cx, -cy);
}

// Intersects with the clip already set, so only a Restore widens it again. Negative sizes become
// zero and clip everything away, where Cairo would take them as a rectangle extending the other
// way.
void Canvas::ClipRect(const Rect& rect) {
  if (cr_ == nullptr) return;
  cairo_new_path(cr_);
  cairo_rectangle(cr_, rect.left, rect.top, std::max(0.0f, rect.Width()), std::max(0.0f, rect.Height()));
  cairo_clip(cr_);
}

// Fewer than three points leave the clip unchanged rather than emptying it.
void Canvas::ClipPolygon(const Point* points, int count) {
  if (cr_ == nullptr || count < 3) return;
  cairo_new_path(cr_);
  cairo_move_to(cr_, points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) cairo_line_to(cr_, points[i].x, points[i].y);
  cairo_close_path(cr_);
  cairo_clip(cr_);
}

void Canvas::DrawPaint(Argb color) {
  if (cr_ == nullptr) return;
  SetColor(cr_, color);
  cairo_paint(cr_);
}

// Overwrites without blending, and ignores Cairo's clip as well as its transform. Edges are cut to
// whole pixels, so 0.5 to 3.7 covers columns 0 to 2, and are then limited to the bitmap.
void Canvas::Fill(const Rect& rect, std::uint32_t premultiplied) {
  Flush();
  const int left = std::max(0, static_cast<int>(rect.left));
  const int top = std::max(0, static_cast<int>(rect.top));
  const int right = std::min(target_.Width(), static_cast<int>(rect.right));
  const int bottom = std::min(target_.Height(), static_cast<int>(rect.bottom));
  for (int y = top; y < bottom; ++y)
    std::fill(target_.Row(y) + left, target_.Row(y) + std::max(left, right), premultiplied);
  MarkDirty();
}

// Expects a valid context; Finish, its caller, is reached only after the drawing methods have
// checked cr_.
void Canvas::SetSource(const Paint& paint) {
  if (paint.gradient == nullptr) {
    SetColor(cr_, paint.color);
    return;
  }
  const RadialGradient& g = *paint.gradient;
  cairo_pattern_t* pattern = cairo_pattern_create_radial(g.centre.x, g.centre.y, 0, g.centre.x, g.centre.y, g.radius);
  AddColorStop(pattern, 0, g.inner);
  AddColorStop(pattern, 1, g.outer);
  // Padding carries the outer colour on past the radius instead of leaving that area transparent.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(cr_, pattern);
  // The context keeps its own reference to the pattern, so this one can go at once.
  cairo_pattern_destroy(pattern);
}

// Expects the path to be complete. Filling or stroking consumes it, and antialiasing is set on
// each call because the context would otherwise keep the last paint's choice.
void Canvas::Finish(const Paint& paint) {
  cairo_set_antialias(cr_, paint.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  SetSource(paint);
  if (paint.style == Paint::Style::Fill) {
    cairo_fill(cr_);
  } else {
    cairo_set_line_width(cr_, paint.strokeWidth <= 0 ? 1.0 : paint.strokeWidth);
    cairo_stroke(cr_);
  }
}

void Canvas::DrawRect(const Rect& rect, const Paint& paint) {
  if (cr_ == nullptr) return;
  cairo_new_path(cr_);
  if (paint.style == Paint::Style::Stroke) {
    // Centres a one-pixel outline on pixel centres so it stays crisp.
    const float half = (paint.strokeWidth <= 0 ? 1.0f : paint.strokeWidth) / 2;
    // The path moves in by half the stroke, so the outline stays inside the rectangle: for 0 to 10
    // at width 1 it runs from 0.5 to 9.5 and the ink covers 0 to 10.
    cairo_rectangle(cr_, rect.left + half, rect.top + half, rect.Width() - 2 * half, rect.Height() - 2 * half);
  } else {
    cairo_rectangle(cr_, rect.left, rect.top, rect.Width(), rect.Height());
  }
  Finish(paint);
}

void Canvas::DrawRoundRect(const Rect& rect, float radius, const Paint& paint) {
  if (cr_ == nullptr) return;
  cairo_new_path(cr_);
  Rect r = rect;
  // Pulled in by half the stroke, as in DrawRect, to keep the outline within the rectangle.
  if (paint.style == Paint::Style::Stroke) r = rect.Outset(-(paint.strokeWidth <= 0 ? 1.0f : paint.strokeWidth) / 2);
  RoundRectPath(cr_, r, radius);
  Finish(paint);
}

void Canvas::DrawLine(Point from, Point to, const Paint& paint) {
  const Point points[] = {from, to};
  DrawPolyline(points, 2, paint);
}

// Leaves the line open and strokes it whatever style the paint has, through a copy so that the
// caller's paint is untouched. Fewer than two points draw nothing.
void Canvas::DrawPolyline(const Point* points, int count, const Paint& paint) {
  if (cr_ == nullptr || count < 2) return;
  cairo_new_path(cr_);
  cairo_move_to(cr_, points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) cairo_line_to(cr_, points[i].x, points[i].y);
  Paint stroke = paint;
  stroke.style = Paint::Style::Stroke;
  // Butt caps end the line exactly at its end points, adding no length.
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  Finish(stroke);
}

void Canvas::DrawShadow(const Rect& rect, float radius, int blur, Argb color) {
  if (cr_ == nullptr || rect.IsEmpty()) return;
  // Rendered as a mask, blurred, then painted in the colour.
  const int w = static_cast<int>(std::ceil(rect.Width())) + 4 * blur;
  const int h = static_cast<int>(std::ceil(rect.Height())) + 4 * blur;
  const int pitch = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
  // Value-initialised to zero, because only the shape itself is painted and the margin has to
  // start empty.
  auto* mask = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(pitch) * h]();
  if (mask == nullptr) return;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(mask, CAIRO_FORMAT_A8, w, h, pitch);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  RoundRectPath(cr, {2.0f * blur, 2.0f * blur, 2.0f * blur + rect.Width(), 2.0f * blur + rect.Height()}, radius);
  cairo_fill(cr);
  cairo_destroy(cr);
  // BlurMask works on the bytes behind Cairo's back, so drawing is flushed before it and the
  // surface marked dirty after it.
  cairo_surface_flush(surface);
  BlurMask(mask, w, h, pitch, blur);
  cairo_surface_mark_dirty(surface);
  SetColor(cr_, color);
  // Stepping back by the margin puts the unblurred shape's place exactly on the rectangle.
  cairo_mask_surface(cr_, surface, rect.left - 2 * blur, rect.top - 2 * blur);
  // The surface points into the mask, so it is released before the array.
  cairo_surface_destroy(surface);
  delete[] mask;
}

void Canvas::DrawBitmap(const Bitmap& bitmap, const Rect& source, const Rect& destination, std::uint8_t alpha) {
  if (cr_ == nullptr || source.IsEmpty() || destination.IsEmpty() || alpha == 0) return;
  cairo_surface_t* surface = Wrap(bitmap);
  // The matching restore undoes the clip and transform, and also drops the source that refers to
  // the borrowed pixels.
  cairo_save(cr_);
  // The empty-rectangle check above keeps these divisions away from zero.
  const double sx = destination.Width() / source.Width();
  const double sy = destination.Height() / source.Height();
  const bool whole =
      source.left == 0 && source.top == 0 && source.right == bitmap.Width() && source.bottom == bitmap.Height();
  const bool unscaled = sx == 1.0 && sy == 1.0;
  if (!(whole && unscaled)) {
    // A part of a picture, or a scaled one, is cut at the destination's edges.
    cairo_new_path(cr_);
    cairo_rectangle(cr_, destination.left, destination.top, destination.Width(), destination.Height());
    cairo_clip(cr_);
  }
  cairo_translate(cr_, destination.left, destination.top);
  cairo_scale(cr_, sx, sy);
  // The offset is in source pixels, since the scale is already set. With source.left 10, scale 2
  // and destination.left 100, source column 10 lands at 100 and column 15 at 110.
  cairo_set_source_surface(cr_, surface, -source.left, -source.top);
  cairo_pattern_t* pattern = cairo_get_source(cr_);
  cairo_matrix_t matrix;
  // The matrix includes the caller's transform, so a picture drawn at its own size on a scaled,
  // turned or half-pixel-shifted canvas still counts as unaligned.
  cairo_get_matrix(cr_, &matrix);
  const bool aligned = matrix.xy == 0 && matrix.yx == 0 && matrix.xx == 1 && matrix.yy == 1 &&
                       matrix.x0 == static_cast<int>(matrix.x0) && matrix.y0 == static_cast<int>(matrix.y0);
  // Pixel-aligned pictures are copied exactly. Turned or scaled ones are filtered: a whole
  // picture fades out at its own edges, with no clip path whose coverage would depend on what
  // else is clipped, so every pixel comes out the same however the screen is divided.
  cairo_pattern_set_filter(pattern, aligned ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  // Parts and scaled pictures repeat their edge pixels, so filtering does not fade them at the
  // clip. A whole unscaled picture has no clip here and must end at its own edge, or padding would
  // spread over the canvas.
  cairo_pattern_set_extend(pattern, whole && unscaled ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
  if (alpha == 255) {
    cairo_paint(cr_);
  } else {
    cairo_paint_with_alpha(cr_, alpha / 255.0);
  }
  cairo_restore(cr_);
  cairo_surface_destroy(surface);
}

void Canvas::DrawBitmap(const Bitmap& bitmap, float x, float y, std::uint8_t alpha) {
  const Rect source = {0, 0, static_cast<float>(bitmap.Width()), static_cast<float>(bitmap.Height())};
  DrawBitmap(bitmap, source, {x, y, x + source.right, y + source.bottom}, alpha);
}

// The matrix works on straight colour, so alpha is divided out first: red 64 at alpha 128 becomes
// 127.5, and an identity matrix brings it back to about 64. Zero alpha skips the division and
// enters as all zeros, yet the constant column can still give such a pixel colour and alpha.
std::uint32_t FilterPixel(std::uint32_t p, const ColorMatrix& m) {
  const float a = static_cast<float>(p >> 24);
  float c[4] = {0, 0, 0, a};
  if (a > 0) {
    c[0] = ((p >> 16) & 0xFF) * 255.0f / a;
    c[1] = ((p >> 8) & 0xFF) * 255.0f / a;
    c[2] = (p & 0xFF) * 255.0f / a;
  }
  std::uint8_t out[4];
  for (int row = 0; row < 4; ++row) {
    const float* r = m + row * 5;
    out[row] = Clamp255(r[0] * c[0] + r[1] * c[1] + r[2] * c[2] + r[3] * c[3] + r[4]);
  }
  return Premultiply(static_cast<std::uint32_t>(out[3]) << 24 | out[0] << 16 | out[1] << 8 | out[2]);
}

// Filters into a temporary bitmap first, so the constant alpha applies to the matrix's result. If
// that bitmap cannot be created, nothing is drawn.
void Canvas::DrawBitmapFiltered(const Bitmap& bitmap, float x, float y, std::uint8_t alpha, const ColorMatrix& matrix) {
  auto filtered = Bitmap::Create(bitmap.Width(), bitmap.Height());
  if (!filtered) return;
  const std::size_t count = static_cast<std::size_t>(bitmap.Width()) * bitmap.Height();
  for (std::size_t i = 0; i < count; ++i) filtered->Pixels()[i] = FilterPixel(bitmap.Pixels()[i], matrix);
  DrawBitmap(*filtered, x, y, alpha);
}

void Canvas::DrawGlyph(const Glyph& glyph, float x, float baseline, Argb color) {
  if (cr_ == nullptr || glyph.maskSurface == nullptr) return;
  SetColor(cr_, color);
  // The mask supplies coverage and the source the colour. A top of -12 with the baseline at 20
  // starts the mask at y = 8.
  cairo_mask_surface(cr_, static_cast<cairo_surface_t*>(glyph.maskSurface), x + glyph.left, baseline + glyph.top);
}

void Canvas::Flush() {
  if (surface_ != nullptr) cairo_surface_flush(static_cast<cairo_surface_t*>(surface_));
}

void Canvas::MarkDirty() {
  if (surface_ != nullptr) cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(surface_));
}

namespace {

// Each channel of `p` times `factor` over 255, rounded to nearest: two channels at a time, each
// in a 16-bit lane, where x / 255 rounded is (x + 128 + ((x + 128) >> 8)) >> 8 for any product
// of two bytes.
std::uint32_t Scale(std::uint32_t p, std::uint32_t factor) {
  constexpr std::uint32_t kLanes = 0x00FF00FF;
  constexpr std::uint32_t kHalves = 0x00800080;
  // The largest lane value is 255 * 255 + 128 = 65153, and the correction adds at most 254, so
  // neither lane spills into the other. For example, 32 times 128 gives 4224, then (4224 + 16) >>
  // 8 = 16.
  std::uint32_t redBlue = (p & kLanes) * factor + kHalves;
  redBlue = ((redBlue + ((redBlue >> 8) & kLanes)) >> 8) & kLanes;
  std::uint32_t alphaGreen = ((p >> 8) & kLanes) * factor + kHalves;
  // Alpha and green were shifted down into the lanes, so their results already sit in the high
  // bytes where they belong; masking is enough and no shift back is needed.
  alphaGreen = (alphaGreen + ((alphaGreen >> 8) & kLanes)) & ~kLanes;
  return redBlue | alphaGreen;
}

// Premultiplied source-over. No channel of a premultiplied source exceeds its alpha, so no sum
// carries into the next channel.
std::uint32_t Over(std::uint32_t s, std::uint32_t d) { return s + Scale(d, 255 - (s >> 24)); }

}  // namespace

void BlendBitmap(Canvas& canvas, const Bitmap& source, int x, int y, std::uint8_t alpha, const Rect& clip,
                 const ColorMatrix* matrix) {
  if (alpha == 0) return;
  Bitmap& target = canvas.Target();
  // Transparent pixels leave the target as it is, unless a colour matrix gives them colour.
  const Rect content = matrix == nullptr
                           ? source.ContentBox()
                           : Rect{0, 0, static_cast<float>(source.Width()), static_cast<float>(source.Height())};
  if (content.IsEmpty()) return;
  // The clip is rounded outwards, 2.3 to 7.6 becoming 2 to 8, then cut by the picture's content
  // and the target's edges.
  const int left = std::max({x + static_cast<int>(content.left), 0, static_cast<int>(std::floor(clip.left))});
  const int top = std::max({y + static_cast<int>(content.top), 0, static_cast<int>(std::floor(clip.top))});
  const int right =
      std::min({x + static_cast<int>(content.right), target.Width(), static_cast<int>(std::ceil(clip.right))});
  const int bottom =
      std::min({y + static_cast<int>(content.bottom), target.Height(), static_cast<int>(std::ceil(clip.bottom))});
  if (left >= right || top >= bottom) return;
  // Pending Cairo drawing must reach the pixels before they are read as the blend's background.
  canvas.Flush();
  // Copying skips the blend entirely, so it relies on the source's opaque flag being true of every
  // pixel.
  const bool copy = alpha == 255 && matrix == nullptr && source.IsOpaque();
  for (int row = top; row < bottom; ++row) {
    // Positions are turned back into source coordinates: a picture at x = -5 clipped to column 0
    // starts reading at its column 5.
    const std::uint32_t* in = source.Row(row - y) + (left - x);
    std::uint32_t* out = target.Row(row) + left;
    if (copy) {
      std::copy(in, in + (right - left), out);
      continue;
    }
    // Source-over of an opaque or an empty pixel leaves the source or the target exactly, so
    // the common pictures need no case of their own and the loop has no branch.
    if (alpha == 255 && matrix == nullptr) {
      for (int i = 0; i < right - left; ++i) out[i] = Over(in[i], out[i]);
      continue;
    }
    for (int i = 0; i < right - left; ++i) {
      std::uint32_t p = in[i];
      if (matrix != nullptr) p = FilterPixel(p, *matrix);
      // Scaling all four channels by one factor keeps each colour at or below its alpha, which
      // Over needs to avoid carries. It follows the matrix, which expects the unfaded pixel.
      if (alpha != 255) p = Scale(p, alpha);
      out[i] = Over(p, out[i]);
    }
  }
  canvas.MarkDirty();
}

// Works backwards: each target pixel is turned the opposite way about the pivot to find where it
// came from, so the result has no holes. At 90 degrees, the point one pixel below the pivot reads
// from one pixel to its right, which is a clockwise turn.
void RotateBitmap(Bitmap& target, int targetX, int targetY, const Bitmap& source, int sourceX, int sourceY,
                  double degrees, double pivotX, double pivotY) {
  const double radians = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  // Samples outside the source are transparent, so the turned picture's edges blend out smoothly.
  const auto at = [&](int x, int y) -> std::uint32_t {
    if (x < 0 || y < 0 || x >= source.Width() || y >= source.Height()) return 0;
    return source.Row(y)[x];
  };
  for (int j = 0; j < target.Height(); ++j) {
    std::uint32_t* out = target.Row(j);
    for (int i = 0; i < target.Width(); ++i) {
      // The half moves to the pixel's centre; the half subtracted below turns the source position
      // back into a pixel index.
      const double dx = targetX + i + 0.5 - pivotX;
      const double dy = targetY + j + 0.5 - pivotY;
      const double u = pivotX + dx * c + dy * s - sourceX - 0.5;
      const double v = pivotY - dx * s + dy * c - sourceY - 0.5;
      // Floor, not truncation: -0.3 must give -1, so that the fraction stays positive.
      const double fu = std::floor(u);
      const double fv = std::floor(v);
      const int x0 = static_cast<int>(fu);
      const int y0 = static_cast<int>(fv);
      // An index of -1 is kept, because its right or lower neighbour is still row or column 0 of
      // the source.
      if (x0 < -1 || y0 < -1 || x0 >= source.Width() || y0 >= source.Height()) {
        out[i] = 0;
        continue;
      }
      // Weights in 1/256ths, so every channel is an exact integer sum. The fractions are never
      // negative, so adding a half and truncating rounds to nearest.
      const int wx = static_cast<int>((u - fu) * 256.0 + 0.5);  // NOLINT(bugprone-incorrect-roundings)
      // A weight can round up to 256; its partner is then 0, so the pair still sums to 256.
      const int wy = static_cast<int>((v - fv) * 256.0 + 0.5);  // NOLINT(bugprone-incorrect-roundings)
      const std::uint32_t p00 = at(x0, y0), p10 = at(x0 + 1, y0), p01 = at(x0, y0 + 1), p11 = at(x0 + 1, y0 + 1);
      std::uint32_t result = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const int top =
            static_cast<int>((p00 >> shift) & 0xFF) * (256 - wx) + static_cast<int>((p10 >> shift) & 0xFF) * wx;
        const int bottom =
            static_cast<int>((p01 >> shift) & 0xFF) * (256 - wx) + static_cast<int>((p11 >> shift) & 0xFF) * wx;
        // The weights multiply to 65536 in total, so adding 32768 and shifting by 16 rounds to
        // nearest, and a full 255 stays 255.
        const int value = (top * (256 - wy) + bottom * wy + 32768) >> 16;
        result |= static_cast<std::uint32_t>(value) << shift;
      }
      out[i] = result;
    }
  }
}

// Blurs only the top-left width by height area, limited to the bitmap. If the working memory
// cannot be had, the picture is left as it was.
void BoxBlur(Bitmap& bitmap, int width, int height) {
  constexpr int kRadius = 10;
  constexpr int kTaps = 2 * kRadius + 1;
  width = std::min(width, bitmap.Width());
  height = std::min(height, bitmap.Height());
  if (width <= 0 || height <= 0) return;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  // Holds the row pass's result, one plane a channel, so the column pass can overwrite the bitmap
  // while still reading unchanged input.
  auto* planes = new (std::nothrow) int[3 * count];
  if (planes == nullptr) return;
  int* red = planes;
  int* green = planes + count;
  int* blue = planes + 2 * count;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = bitmap.Row(y);
    const auto at = [&](int x) { return row[std::clamp(x, 0, width - 1)]; };
    int r = 0, g = 0, b = 0;
    // Fills the window centred on x = 0. Clamping counts the first pixel 11 times, for positions
    // -10 to 0.
    for (int x = -kRadius; x <= kRadius; ++x) {
      const std::uint32_t p = at(x);
      r += (p >> 16) & 0xFF;
      g += (p >> 8) & 0xFF;
      b += p & 0xFF;
    }
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      red[i] = r / kTaps;
      green[i] = g / kTaps;
      blue[i] = b / kTaps;
      // Moving from x to x + 1 brings in x + 11 and drops x - 10, so the cost of a pixel does not
      // depend on the radius.
      const std::uint32_t in = at(x + kRadius + 1);
      const std::uint32_t out = at(x - kRadius);
      r += static_cast<int>((in >> 16) & 0xFF) - static_cast<int>((out >> 16) & 0xFF);
      g += static_cast<int>((in >> 8) & 0xFF) - static_cast<int>((out >> 8) & 0xFF);
      b += static_cast<int>(in & 0xFF) - static_cast<int>(out & 0xFF);
    }
  }
  for (int x = 0; x < width; ++x) {
    const auto at = [&](const int* plane, int y) {
      return plane[static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * width + x];
    };
    int r = 0, g = 0, b = 0;
    // The column pass starts and slides its window in the same way, over the planes rather than
    // the bitmap.
    for (int y = -kRadius; y <= kRadius; ++y) {
      r += at(red, y);
      g += at(green, y);
      b += at(blue, y);
    }
    for (int y = 0; y < height; ++y) {
      bitmap.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(r / kTaps) << 16 |
                         static_cast<std::uint32_t>(g / kTaps) << 8 | static_cast<std::uint32_t>(b / kTaps);
      r += at(red, y + kRadius + 1) - at(red, y - kRadius);
      g += at(green, y + kRadius + 1) - at(green, y - kRadius);
      b += at(blue, y + kRadius + 1) - at(blue, y - kRadius);
    }
  }
  delete[] planes;
}

}  // namespace gfx
