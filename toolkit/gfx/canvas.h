#pragma once
// The toolkit's canvas: only what the toolkit draws, over Cairo's image backend. Every
// coordinate is in pixels of the bitmap drawn on, after the canvas's own transform.

#include <cstdint>

#include "toolkit/gfx/bitmap.h"
#include "toolkit/gfx/font.h"

struct _cairo;  // cairo_t, seen only by the canvas

namespace gfx {

struct Point {
  float x = 0;
  float y = 0;
};

// A two-colour radial gradient, clamped beyond its radius.
struct RadialGradient {
  Point centre;
  float radius = 0;
  Argb inner = 0;
  Argb outer = 0;
};

struct Paint {
  enum class Style { Fill, Stroke };
  Argb color = 0xFF000000;
  Style style = Style::Fill;
  float strokeWidth = 1.0f;  // 0 draws a one-pixel hairline
  bool antiAlias = true;
  const RadialGradient* gradient = nullptr;  // replaces the colour when set
};

// Four rows of five: each output channel (R, G, B, A, in 0..255 units) is a weighted sum of
// the input channels plus a constant, on straight colours.
using ColorMatrix = float[20];

class Canvas {
 public:
  // Draws into the bitmap, which must outlive the canvas.
  explicit Canvas(Bitmap& target);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool IsValid() const { return cr_ != nullptr; }
  Bitmap& Target() { return target_; }

  void Save();
  void Restore();
  void Translate(float dx, float dy);
  void Scale(float sx, float sy);
  // Turns everything drawn afterwards by `degrees` (clockwise on the screen) about (cx, cy).
  void Rotate(float degrees, float cx, float cy);
  void ClipRect(const Rect& rect);
  void ClipPolygon(const Point* points, int count);

  // Covers the whole clip with a colour, blended over what is there.
  void DrawPaint(Argb color);
  // Sets every pixel of the rectangle (in bitmap pixels, no transform) to a premultiplied value.
  void Fill(const Rect& rect, std::uint32_t premultiplied);
  void DrawRect(const Rect& rect, const Paint& paint);
  void DrawRoundRect(const Rect& rect, float radius, const Paint& paint);
  void DrawLine(Point from, Point to, const Paint& paint);
  void DrawPolyline(const Point* points, int count, const Paint& paint);
  // A Gaussian-looking shadow of a rounded rectangle, `blur` pixels soft.
  void DrawShadow(const Rect& rect, float radius, int blur, Argb color);

  // Draws `source` of the bitmap into `destination`, scaled when the sizes differ, at
  // constant alpha (255 = as it is).
  void DrawBitmap(const Bitmap& bitmap, const Rect& source, const Rect& destination, std::uint8_t alpha = 255);
  void DrawBitmap(const Bitmap& bitmap, float x, float y, std::uint8_t alpha = 255);
  // The same through a colour matrix.
  void DrawBitmapFiltered(const Bitmap& bitmap, float x, float y, std::uint8_t alpha, const ColorMatrix& matrix);

  // One glyph with its pen at (x, baseline).
  void DrawGlyph(const Glyph& glyph, float x, float baseline, Argb color);

  // Makes the target's pixels current before they are read or written directly, and tells
  // the canvas afterwards that they changed.
  void Flush();
  void MarkDirty();

 private:
  void SetSource(const Paint& paint);
  void Finish(const Paint& paint);

  Bitmap& target_;
  void* surface_ = nullptr;  // cairo_surface_t
  ::_cairo* cr_ = nullptr;
};

// Blends a picture over the canvas's bitmap at whole-pixel position (x, y), at constant alpha,
// through the colour matrix when one is given, inside `clip` (bitmap pixels). Integer
// arithmetic on each pixel alone, so the result never depends on how the clip is divided.
void BlendBitmap(Canvas& canvas, const Bitmap& source, int x, int y, std::uint8_t alpha, const Rect& clip,
                 const ColorMatrix* matrix = nullptr);

// Turns `source` by `degrees` (clockwise on the screen) about the pivot into `target`, with
// bilinear sampling. Positions are absolute: the sources's top-left pixel is at (sourceX,
// sourceY), the target's at (targetX, targetY). Each pixel is computed from absolute
// coordinates alone, so pictures of different extents agree wherever they overlap.
void RotateBitmap(Bitmap& target, int targetX, int targetY, const Bitmap& source, int sourceX, int sourceY,
                  double degrees, double pivotX, double pivotY);

// Applies the colour matrix to one premultiplied pixel.
std::uint32_t FilterPixel(std::uint32_t premultiplied, const ColorMatrix& matrix);

// The background blur: a 21-tap box filter over rows then columns, edges clamped; the result
// is opaque whatever the input's alpha.
void BoxBlur(Bitmap& bitmap, int width, int height);

}  // namespace gfx
