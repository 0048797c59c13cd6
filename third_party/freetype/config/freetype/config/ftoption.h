/* FreeType's compile-time options for this system. It takes the place of FreeType's own
 * ftoption.h (our config/ comes first on the include path) and turns on only what drawing
 * anti-aliased labels from our own embedded TrueType faces needs: no compressed or
 * PostScript fonts, no embedded bitmaps (labels are always anti-aliased outlines), no
 * colour glyphs, no variations, no external libraries. */
#ifndef FTOPTION_H_
#define FTOPTION_H_

#include <ft2build.h>

FT_BEGIN_HEADER

/* Interpreter properties cannot come from a process environment: firmware has none. */
#undef FT_CONFIG_OPTION_ENVIRONMENT_PROPERTIES
/* Grey-scale anti-aliasing only; no LCD filtering for sub-pixel panels. */
#undef FT_CONFIG_OPTION_SUBPIXEL_RENDERING
#define FT_CONFIG_OPTION_INLINE_MULFIX

#undef FT_CONFIG_OPTION_USE_LZW
#undef FT_CONFIG_OPTION_USE_ZLIB
#undef FT_CONFIG_OPTION_USE_BZIP2
#undef FT_CONFIG_OPTION_USE_PNG
#undef FT_CONFIG_OPTION_USE_HARFBUZZ
#undef FT_CONFIG_OPTION_USE_BROTLI
#undef FT_CONFIG_OPTION_POSTSCRIPT_NAMES
#undef FT_CONFIG_OPTION_ADOBE_GLYPH_LIST
#undef FT_CONFIG_OPTION_MAC_FONTS
#undef FT_CONFIG_OPTION_INCREMENTAL
#undef FT_CONFIG_OPTION_SVG
#undef FT_CONFIG_OPTION_USE_MODULE_ERRORS
#undef FT_CONFIG_OPTION_ERROR_STRINGS

/* The rasteriser's stack buffer. Firmware stacks are small; FreeType falls back to
 * splitting a large glyph into bands rather than asking for more. */
#define FT_RENDER_POOL_SIZE 16384L
#define FT_MAX_MODULES 8

/* TrueType: cmaps that Unicode faces use (4 for the basic plane, 12 beyond it), the
 * horizontal metrics and kerning, and the bytecode interpreter in its minimal mode, which
 * keeps stems crisp at label sizes without the older per-font tweaks. */
#undef TT_CONFIG_OPTION_EMBEDDED_BITMAPS
#undef TT_CONFIG_OPTION_COLOR_LAYERS
#undef TT_CONFIG_OPTION_POSTSCRIPT_NAMES
#define TT_CONFIG_OPTION_SFNT_NAMES
#define TT_CONFIG_CMAP_FORMAT_0
#define TT_CONFIG_CMAP_FORMAT_4
#define TT_CONFIG_CMAP_FORMAT_6
#define TT_CONFIG_CMAP_FORMAT_12
#define TT_CONFIG_CMAP_FORMAT_14
#define TT_CONFIG_OPTION_BYTECODE_INTERPRETER
#define TT_CONFIG_OPTION_SUBPIXEL_HINTING 2
#undef TT_CONFIG_OPTION_COMPONENT_OFFSET_SCALED
#undef TT_CONFIG_OPTION_GX_VAR_SUPPORT
#undef TT_CONFIG_OPTION_BDF
/* A bound on one glyph program, so that a broken font cannot hang the machine. */
#define TT_CONFIG_OPTION_MAX_RUNNABLE_OPCODES 1000000L

/* No PostScript drivers, but the base layer's shared headers size their arrays by these. */
#define T1_MAX_DICT_DEPTH 5
#define T1_MAX_SUBRS_CALLS 16
#define T1_MAX_CHARSTRINGS_OPERANDS 256

/* Derived from the choices above, as FreeType's headers expect. */
#ifdef TT_CONFIG_OPTION_BYTECODE_INTERPRETER
#define TT_USE_BYTECODE_INTERPRETER
#if TT_CONFIG_OPTION_SUBPIXEL_HINTING & 2
#define TT_SUPPORT_SUBPIXEL_HINTING_MINIMAL
#endif
#endif

FT_END_HEADER

#endif /* FTOPTION_H_ */
