"""The front end's fonts: the UI font covers every string of every language (labels have no
fallback face) and the whole Latin and Cyrillic blocks, and the text console's glyph package has
a glyph of the right width for every character beyond ASCII."""

import struct
import subprocess
import unicodedata

import pytest
from fontTools.ttLib import TTFont

from conftest import ROOT

FONTS = ROOT / "resources/fonts"
STRINGS = ROOT / "resources/strings"


def make_fonts(out, *strings_files, translations=()):
    return subprocess.run(["/usr/bin/python3", str(FONTS / "make_fonts.py"), "--out", str(out),
                           "--ids", str(STRINGS / "ids.txt"), *map(str, strings_files),
                           "--translations", *map(str, translations)],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)


def text_glyphs(path):
    """{character: (attributes, rows)} of a simple-font package; rows hold 8 or 16 bits each."""
    data = path.read_bytes()
    assert data[3] == 0x07 and int.from_bytes(data[:3], "little") == len(data)
    narrow, wide = struct.unpack_from("<HH", data, 4)
    assert len(data) == 8 + narrow * 22 + wide * 44
    glyphs, position = {}, 8
    for count, size in ((narrow, 22), (wide, 44)):
        for _ in range(count):
            character, attributes = struct.unpack_from("<HB", data, position)
            left = data[position + 3:position + 22]
            right = data[position + 22:position + 41] if size == 44 else bytes(19)
            glyphs[chr(character)] = (attributes, [a << 8 | b for a, b in zip(left, right)])
            position += size
    return glyphs


def test_the_ui_font_covers_every_string_of_every_language(tmp_path):
    translations = sorted((ROOT / "board/forms/strings").glob("*.strings"))
    result = make_fonts(tmp_path, *sorted(STRINGS.glob("*.strings")), translations=translations)
    assert result.returncode == 0, result.stderr
    cmap = TTFont(tmp_path / "ui.ttf").getBestCmap()
    used = {c for path in STRINGS.glob("*.strings") for c in path.read_text(encoding="utf-8")
            if ord(c) >= 0x20 and c not in '"\\'}
    assert not [c for c in used if ord(c) not in cmap]
    # File names and other drivers' strings: Latin Extended-B and the Cyrillic supplement come
    # from the Latin face where the UI face has none.
    assert all(c in cmap for c in (0x180, 0x24F, 0x1E9E, 0x400, 0x4FF, 0x514))
    glyphs = text_glyphs(tmp_path / "text_glyphs.pkg")
    beyond_ascii = {c for c in used if ord(c) >= 0x80}
    beyond_ascii |= {c for path in translations for c in path.read_text(encoding="utf-8") if ord(c) >= 0x80}
    assert beyond_ascii <= set(glyphs), "every character beyond ASCII has a text glyph"
    for character, (attributes, rows) in glyphs.items():
        wide = unicodedata.east_asian_width(character) in "WF"
        assert attributes == (0x02 if wide else 0), character
        assert any(rows), f"{character} draws nothing"
    for name in ("figures.ttf", "mono.ttf"):
        figures = TTFont(tmp_path / name).getBestCmap()
        assert all(ord(c) in figures for c in "0123456789.:/N/A GHzMV+")


@pytest.mark.parametrize("character, message", [
    ("\u13A0", "the UI face lacks U+13A0"),  # Cherokee: no face of ours has it
    ("\u0F00", "the UI face lacks U+0F00"),  # Tibetan
])
def test_a_string_with_a_character_no_face_has_fails_the_cut(tmp_path, character, message):
    english = tmp_path / "en-US.strings"
    english.write_text((STRINGS / "en-US.strings").read_text(encoding="utf-8").replace(
        'Enabled = "Enabled"', f'Enabled = "En{character}abled"'), encoding="utf-8")
    result = make_fonts(tmp_path / "out", english)
    assert result.returncode != 0 and message in result.stderr, result.stderr
