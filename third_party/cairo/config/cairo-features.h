/* The Cairo features this system builds: image surfaces in memory, recording surfaces
 * (which Cairo's own compositors use), user fonts and FreeType fonts without fontconfig.
 * No window system, no document backends and no PNG functions: pictures are decoded by the
 * toolkit through libpng directly. */
#ifndef CAIRO_FEATURES_H
#define CAIRO_FEATURES_H 1

#define CAIRO_HAS_IMAGE_SURFACE 1
#define CAIRO_HAS_RECORDING_SURFACE 1
#define CAIRO_HAS_USER_FONT 1
#define CAIRO_HAS_FT_FONT 1

#endif /* CAIRO_FEATURES_H */
