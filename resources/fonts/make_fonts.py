#!/usr/bin/python3
"""Cuts the front end's three fonts from the system's faces (docs/look.md, "Fonts"), and the
text console's glyphs:

  make_fonts.py --out folder --ids strings/ids.txt strings/*.strings \\
      [--translations board/forms/strings/*.strings]

ui.ttf          every character the strings use, on top of the whole Latin, Greek and Cyrillic
                blocks (file names and other drivers' strings come in any of them), from a face
                that covers all the languages, completed by a Latin face where it has gaps;
                the first font, and the only one that carries translated text, since labels
                have no per-glyph fallback: a label whose text another face cannot draw whole
                is set in this one.
figures.ttf     a condensed bold face for the clock and the monitor's readings, Basic Latin and
                the units' signs; a reading the board cannot give shows a translated "N/A",
                which then takes the UI face.
mono.ttf        a monospaced face for hexadecimal values and the version line.
text_glyphs.pkg the HII simple-font package of every character beyond ASCII that the strings
                use, for the text console (text_glyphs.py).

A character of a string that the UI face or the text glyphs lack fails the build.
"""

import argparse
import logging
import sys
from pathlib import Path

from fontTools import merge, subset
from fontTools.ttLib import TTFont

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import strings  # noqa: E402
from forms import translations  # noqa: E402
import text_glyphs  # noqa: E402

UI_FACE = Path("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc")
FIGURES_FACE = Path("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf")
MONO_FACE = Path("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")
LATIN_FACE = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

BASIC_LATIN = range(0x20, 0x7F)
# Latin-1, Latin Extended-A and -B, IPA, spacing modifiers and combining marks, Greek, Cyrillic and
# its supplement, Latin Extended Additional; punctuation, arrows, box drawing.
UI_BLOCKS = [BASIC_LATIN, range(0xA0, 0x370), range(0x370, 0x400), range(0x400, 0x530), range(0x1E00, 0x1F00),
             range(0x2010, 0x2028), range(0x2030, 0x2040), range(0x2190, 0x2200), range(0x2500, 0x2580)]
# Tables that the merge of two faces cannot join, and that the labels never use.
UNMERGED_TABLES = ["vmtx", "vhea", "GSUB", "GPOS", "GDEF", "kern", "MATH", "FFTM"]
FIGURES_EXTRA = [0xB0, 0xB5, 0xB1]  # degree, micro, plus-minus: the readings' units
# Typographic quotes come from the Latin face: the UI face draws them full width, as in Chinese
# text, which leaves a gap in "fan’s" or „Manuell“. Only Latin-script strings use them.
LATIN_QUOTES = set(range(0x2018, 0x2020))


def string_characters(ids_path, files, translation_files=()):
    """The characters of every string of every language, read as the string compiler and the
    forms compiler read them."""
    ids, _ = strings.read_ids(ids_path)
    texts = []
    for file in files:
        texts.extend(strings.read_language(file, ids).strings.values())
    for file in translation_files:
        translation = translations.read_translation(file)
        texts.extend(translation.strings.values())
        texts.append(translation.display_name)
    return {ord(c) for text in texts for c in text if ord(c) >= 0x20}


def cut(face, codepoints, out, font_number=0, hinting=True):
    if not face.is_file():
        raise SystemExit(f"make_fonts.py: {face} is missing (see tools/packages.txt)")
    options = subset.Options()
    options.font_number = font_number
    options.layout_features = []
    options.name_IDs = [1, 2]
    options.notdef_outline = True
    options.hinting = hinting
    font = subset.load_font(str(face), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(codepoints))
    subsetter.subset(font)
    cmap = font.getBestCmap()
    missing = [c for c in codepoints if c >= 0x20 and c not in cmap and not (0x2000 <= c < 0x2070)]
    subset.save_font(font, str(out), options)
    return missing


def cut_ui(codepoints, out):
    """The UI face's cut, with the Latin face's glyphs for what it lacks merged in; returns
    what both lack."""
    main = out.with_name("ui-main.ttf")
    filler = out.with_name("ui-filler.ttf")
    gaps = cut(UI_FACE, set(codepoints) - LATIN_QUOTES, main) + sorted(set(codepoints) & LATIN_QUOTES)
    if not gaps:
        main.replace(out)
        return []
    # The filler keeps no hinting: its instructions would clash with the main face's.
    missing = cut(LATIN_FACE, set(gaps), filler, hinting=False)
    merged = merge.Merger(options=merge.Options(drop_tables=UNMERGED_TABLES)).merge([str(main), str(filler)])
    merged.save(str(out))
    main.unlink()
    filler.unlink()
    return missing


def cut_text_glyphs(characters, out):
    """The text console's package for the characters beyond ASCII; returns those no face has."""
    narrow = [text_glyphs.Face(path, text_glyphs.NARROW_SIZE, cmap_of(path)) for path in (MONO_FACE, LATIN_FACE)]
    wide = [text_glyphs.Face(UI_FACE, text_glyphs.WIDE_SIZE, cmap_of(UI_FACE))]
    package, missing = text_glyphs.package({c for c in characters if c >= 0x80}, narrow, wide)
    out.write_bytes(package)
    return missing


def cmap_of(path):
    return set(TTFont(str(path), fontNumber=0).getBestCmap())


def main(argv):
    parser = argparse.ArgumentParser(prog="make_fonts.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--ids", required=True, type=Path)
    parser.add_argument("--translations", nargs="*", type=Path, default=[], help="a form description's translations")
    parser.add_argument("strings", nargs="*", type=Path)
    args = parser.parse_args(argv)
    # Tables the cutter does not know are dropped, which is what we want; say nothing of them.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    args.out.mkdir(parents=True, exist_ok=True)
    try:
        used = string_characters(args.ids, args.strings, args.translations)
    except (strings.StringsError, translations.FormsError) as error:
        raise SystemExit(f"make_fonts.py: {error}") from error
    ui = set(used)
    for block in UI_BLOCKS:
        ui.update(block)
    missing = cut_ui(ui, args.out / "ui.ttf")
    # A character of a translated string that the face lacks would draw as a box.
    lacking = sorted(c for c in missing if c in used)
    if lacking:
        raise SystemExit("make_fonts.py: the UI face lacks " + " ".join(f"U+{c:04X}" for c in lacking))
    lacking = cut_text_glyphs(used, args.out / "text_glyphs.pkg")
    if lacking:
        raise SystemExit("make_fonts.py: no text glyph for " + " ".join(f"U+{c:04X}" for c in lacking))
    cut(FIGURES_FACE, set(BASIC_LATIN) | set(FIGURES_EXTRA), args.out / "figures.ttf")
    cut(MONO_FACE, set(BASIC_LATIN), args.out / "mono.ttf")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
