#!/usr/bin/python3
"""Cuts the front end's three fonts from the system's faces (docs/look.md, "Fonts"):

  make_fonts.py --out folder --ids strings/ids.txt strings/*.strings

ui.ttf      every character the strings use, on top of the Latin, Greek and Cyrillic blocks,
            from a face that covers all the languages; the first font, and the only one that
            carries translated text, since labels have no per-glyph fallback.
figures.ttf a condensed bold face for the clock and the monitor's readings (never translated).
mono.ttf    a monospaced face for hexadecimal values and the version line.
"""

import argparse
import logging
import sys
from pathlib import Path

from fontTools import subset

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))

import strings  # noqa: E402

UI_FACE = Path("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc")
FIGURES_FACE = Path("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf")
MONO_FACE = Path("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")

BASIC_LATIN = range(0x20, 0x7F)
UI_BLOCKS = [BASIC_LATIN, range(0xA0, 0x180), range(0x370, 0x400), range(0x400, 0x460), range(0x2010, 0x2028),
             range(0x2030, 0x2040), range(0x2190, 0x2200), range(0x2500, 0x2580)]
FIGURES_EXTRA = [0xB0, 0xB5, 0xB1]  # degree, micro, plus-minus: the readings' units


def string_characters(ids_path, files):
    """The characters of every string of every language, read as the string compiler reads them."""
    ids, _ = strings.read_ids(ids_path)
    found = set()
    for file in files:
        for text in strings.read_language(file, ids).strings.values():
            found.update(ord(c) for c in text if ord(c) >= 0x20)
    return found


def cut(face, codepoints, out, font_number=0):
    if not face.is_file():
        raise SystemExit(f"make_fonts.py: {face} is missing (see tools/packages.txt)")
    options = subset.Options()
    options.font_number = font_number
    options.layout_features = []
    options.name_IDs = [1, 2]
    options.notdef_outline = True
    options.hinting = True
    font = subset.load_font(str(face), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(codepoints))
    subsetter.subset(font)
    cmap = font.getBestCmap()
    missing = [c for c in codepoints if c >= 0x20 and c not in cmap and not (0x2000 <= c < 0x2070)]
    subset.save_font(font, str(out), options)
    return missing


def main(argv):
    parser = argparse.ArgumentParser(prog="make_fonts.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--ids", required=True, type=Path)
    parser.add_argument("strings", nargs="*", type=Path)
    args = parser.parse_args(argv)
    # Tables the cutter does not know are dropped, which is what we want; say nothing of them.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    args.out.mkdir(parents=True, exist_ok=True)
    used = string_characters(args.ids, args.strings)
    ui = set(used)
    for block in UI_BLOCKS:
        ui.update(block)
    missing = cut(UI_FACE, ui, args.out / "ui.ttf")
    # A character of a translated string that the face lacks would draw as a box.
    lacking = sorted(c for c in missing if c in used)
    if lacking:
        raise SystemExit("make_fonts.py: the UI face lacks " + " ".join(f"U+{c:04X}" for c in lacking))
    cut(FIGURES_FACE, set(BASIC_LATIN) | set(FIGURES_EXTRA), args.out / "figures.ttf")
    cut(MONO_FACE, set(BASIC_LATIN), args.out / "mono.ttf")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
