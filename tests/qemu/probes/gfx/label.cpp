/*
 * Opens a font from memory with FreeType, wraps it for Cairo, paints background and text straight
 * into the caller's pixels and counts what changed. DrawLabel runs these steps in order and frees
 * everything before it returns. The order of release matters: Cairo has to drop its last hold on
 * the face, which runs DoneFace, while the FreeType library still exists.
 */
#include "tests/qemu/probes/gfx/label.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace gfxprobe {
namespace {

// Ignores the alpha byte, so the colour is always opaque.
void SetColour(cairo_t* cr, std::uint32_t argb) {
  cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

// Cairo keeps font faces in its caches beyond our last reference, so the FT_Face goes
// when Cairo lets go of the font face, not when we do.
const cairo_user_data_key_t kFaceKey = {};

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// On success the Cairo font face owns the FT_Face through its user data. FreeType does not copy
// the bytes, so font must stay valid until the face is done.
cairo_font_face_t* OpenFace(FT_Library library, std::span<const std::uint8_t> font) {
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, font.data(), static_cast<FT_Long>(font.size()), 0, &face) != 0) return nullptr;
  cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_status(fontFace) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(fontFace, &kFaceKey, face, DoneFace) != CAIRO_STATUS_SUCCESS) {
    // The destructor was not attached if this point is reached, so the face is freed by hand,
    // after the Cairo object that refers to it.
    cairo_font_face_destroy(fontFace);
    FT_Done_Face(face);
    return nullptr;
  }
  return fontFace;
}

void DrawText(cairo_t* cr, cairo_font_face_t* fontFace, const char* text, const LabelStyle& style) {
  cairo_font_options_t* options = cairo_font_options_create();
  // Grey anti-aliasing uses one coverage value for all channels, so edges get no colour fringes.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_set_font_options(cr, options);
  // The context has its own copy of the options.
  cairo_font_options_destroy(options);

  cairo_set_font_face(cr, fontFace);
  cairo_set_font_size(cr, style.sizePixels);
  SetColour(cr, style.foreground);
  cairo_move_to(cr, style.x, style.baseline);
  cairo_show_text(cr, text);
}

// Steps from row to row by the stride in bytes, so padding at the end of a row is not counted.
// Changed pixels are the sum of the other two counts.
LabelResult Count(const Pixels& pixels, const LabelStyle& style) {
  LabelResult result = {};
  const auto* row = reinterpret_cast<const std::uint8_t*>(pixels.data);
  for (int y = 0; y < pixels.height; ++y, row += pixels.strideBytes) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(row);
    for (int x = 0; x < pixels.width; ++x) {
      if (line[x] == style.background) continue;
      ++result.changedPixels;
      if (line[x] == style.foreground) {
        ++result.foregroundPixels;
      } else {
        ++result.partialPixels;
      }
    }
  }
  return result;
}

}  // namespace

std::optional<LabelResult> DrawLabel(Pixels pixels, std::span<const std::uint8_t> font, const char* text,
                                     const LabelStyle& style) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  cairo_font_face_t* fontFace = OpenFace(library, font);
  if (fontFace == nullptr) {
    FT_Done_FreeType(library);
    return std::nullopt;
  }

  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data), CAIRO_FORMAT_ARGB32,
                                          pixels.width, pixels.height, pixels.strideBytes);
  cairo_t* cr = cairo_create(surface);
  SetColour(cr, style.background);
  cairo_paint(cr);
  DrawText(cr, fontFace, text, style);
  // Finishes pending drawing, since Count reads the memory directly and not through Cairo.
  cairo_surface_flush(surface);
  // Cairo keeps the first error in the context, so one test covers the surface and all drawing,
  // but it must come before the destroy.
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(fontFace);
  // Drops the scaled fonts that still hold the face, so the library can go with it.
  cairo_debug_reset_static_data();
  FT_Done_FreeType(library);

  if (!drawn) return std::nullopt;
  return Count(pixels, style);
}

}  // namespace gfxprobe
