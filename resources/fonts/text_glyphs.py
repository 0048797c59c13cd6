"""The text console's glyphs for the translated strings: an HII simple-font package (UEFI's
EFI_HII_SIMPLE_FONT_PACKAGE_HDR) of 8 x 19 narrow and 16 x 19 wide bitmaps.

The firmware's own console font covers little beyond ASCII, so the power-on prompts, the
boot menu and the message boxes would show Cyrillic, kana, hangul and hanzi as blanks. The
driver's package list carries this package beside its strings; once it is registered the
console finds our glyphs, and the engine's width measure counts a wide glyph as two columns.
"""

import struct
import unicodedata

from PIL import Image, ImageDraw, ImageFont

CELL_HEIGHT = 19
NARROW_WIDTH = 8
WIDE_WIDTH = 16
BASELINE = 15  # the row under the last row of a capital, as in the firmware's own font

PACKAGE_SIMPLE_FONTS = 0x07
GLYPH_WIDE = 0x02
NARROW_GLYPH = struct.Struct(f"<HB{CELL_HEIGHT}s")
WIDE_GLYPH = struct.Struct(f"<HB{CELL_HEIGHT}s{CELL_HEIGHT}s3x")
assert NARROW_GLYPH.size == 22 and WIDE_GLYPH.size == 44

NARROW_SIZE = 13  # pixels: DejaVu Sans Mono's advance is then just under 8
WIDE_SIZE = 16


def is_wide(character):
    return unicodedata.east_asian_width(chr(character)) in "WF"


def first_face_with(faces, character):
    for face in faces:
        if character in face.cmap:
            return face
    return None


class Face:
    """One TrueType face at one pixel size, with the characters it maps."""

    def __init__(self, path, size, cmap):
        self.font = ImageFont.truetype(str(path), size)
        self.cmap = cmap


def bitmap(face, character, width):
    """The glyph drawn into a width x 19 cell on its baseline, one byte a row and a column
    band of 8, the leftmost pixel in the top bit."""
    image = Image.new("L", (width, CELL_HEIGHT), 0)
    draw = ImageDraw.Draw(image)
    left, _, right, _ = draw.textbbox((0, 0), chr(character), font=face.font, anchor="ls")
    # Centre what the face draws; a glyph wider than its cell loses the same on both sides.
    x = (width - (right - left)) // 2 - left
    draw.text((x, BASELINE), chr(character), fill=255, font=face.font, anchor="ls")
    pixels = image.load()
    bands = []
    for band in range(width // 8):
        rows = bytearray()
        for y in range(CELL_HEIGHT):
            byte = 0
            for bit in range(8):
                if pixels[band * 8 + bit, y] >= 128:
                    byte |= 0x80 >> bit
            rows.append(byte)
        bands.append(bytes(rows))
    return bands


def package(characters, narrow_faces, wide_faces):
    """The package for the characters (code points), and those that no face has."""
    narrow, wide, missing = [], [], []
    for character in sorted(characters):
        wants_wide = is_wide(character)
        face = first_face_with(wide_faces if wants_wide else narrow_faces, character)
        if face is None:
            missing.append(character)
        elif wants_wide:
            left, right = bitmap(face, character, WIDE_WIDTH)
            wide.append(WIDE_GLYPH.pack(character, GLYPH_WIDE, left, right))
        else:
            (column,) = bitmap(face, character, NARROW_WIDTH)
            narrow.append(NARROW_GLYPH.pack(character, 0, column))
    body = struct.pack("<HH", len(narrow), len(wide)) + b"".join(narrow) + b"".join(wide)
    length = 4 + len(body)
    if length > 0xFFFFFF:
        raise SystemExit(f"make_fonts.py: {len(narrow) + len(wide)} text glyphs exceed a package's 24-bit length")
    return struct.pack("<I", length | PACKAGE_SIMPLE_FONTS << 24) + body, missing
