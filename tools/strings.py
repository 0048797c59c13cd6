#!/usr/bin/python3
"""The string compiler: turns one UTF-8 file a language into the C++ header of string ids
and an HII package list with one string package a language.

  strings.py --ids resources/strings/ids.txt --header string_ids.h --package setup_hii.bin \\
      [--glyphs text_glyphs.pkg] resources/strings/en-US.strings resources/strings/de-DE.strings ...

The id file pins every name to its number, one `ID NAME` pair a line; the driver's code and
its stored data hold these numbers, so a name keeps its id for good and new names only come
by new lines there. Id 1 is LanguageName, each language's own name.

A language file starts with `language CODE "Display name"`, then has one `NAME = "text"` a
line. Text takes the escapes \\n \\t \\" \\\\ and \\uXXXX; a line that starts with blanks and
a quote continues the string above it. `#` starts a comment line.

The first language (en-US unless --fallback names another) is the reference: every other
language gives every one of its strings, with the same conversions (%s, %d, %lx, ...) in the
same order, since the code formats each language's text with the same arguments.
"""

import argparse
import re
import struct
import sys
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import guid  # noqa: E402

DEFAULT_PACKAGE_LIST_GUID = "D8206969-F2E3-42C7-A7AF-E39EE8E22BCB"
DEFAULT_FALLBACK = "en-US"
LANGUAGE_NAME = "LanguageName"
LANGUAGE_NAME_ID = 1
MAX_ID = 0xFFFF

PACKAGE_STRINGS = 0x04
PACKAGE_SIMPLE_FONTS = 0x07
PACKAGE_END = 0xDF
SIBT_END = 0x00
SIBT_STRING_UCS2 = 0x14
SIBT_SKIP2 = 0x21
SIBT_SKIP1 = 0x22
LANGUAGE_WINDOW_BYTES = 32

IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
LANGUAGE_CODE = re.compile(r"[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*")
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\"}
# The engine formatter's conversions (engine/core/util/format.h): flag '0', a width of digits or
# '*', 'l' for 64 bits; "%%" is a plain percent sign.
CONVERSION = re.compile(r"%(%|0?(?:\*|[0-9]+)?l?[sSacgGrdixXu])")


class StringsError(Exception):
    """A fault in an input file, reported as file:line: message."""

    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}" if line else f"{path}: {message}")


@dataclass
class Language:
    code: str
    display_name: str
    path: Path
    strings: dict = field(default_factory=dict)  # name -> text
    lines: dict = field(default_factory=dict)  # name -> line number


def read_lines(path):
    try:
        text = Path(path).read_text(encoding="utf-8")
    except UnicodeDecodeError as error:
        raise StringsError(path, text_line_of(Path(path).read_bytes(), error.start), "not UTF-8")
    except OSError as error:
        raise StringsError(path, 0, error.strerror)
    return text.splitlines()


def text_line_of(data, offset):
    return data[:offset].count(b"\n") + 1


def is_blank(line):
    stripped = line.strip()
    return not stripped or stripped.startswith("#")


def read_ids(path):
    """Returns {name: id} and {name: line} from the id file, refusing duplicates either way."""
    ids, owners, lines = {}, {}, {}
    for number, line in enumerate(read_lines(path), 1):
        if is_blank(line):
            continue
        parts = line.split()
        if len(parts) != 2 or not parts[0].isdigit() or not IDENTIFIER.fullmatch(parts[1]):
            raise StringsError(path, number, f"expected `ID NAME`, got {line.strip()!r}")
        string_id, name = int(parts[0]), parts[1]
        if not 1 <= string_id <= MAX_ID:
            raise StringsError(path, number, f"id {string_id} is outside 1..{MAX_ID}")
        if name in ids:
            raise StringsError(path, number, f"{name} already has id {ids[name]}")
        if string_id in owners:
            raise StringsError(path, number, f"id {string_id} already belongs to {owners[string_id]}")
        ids[name], owners[string_id], lines[name] = string_id, name, number
    if ids.get(LANGUAGE_NAME) != LANGUAGE_NAME_ID:
        raise StringsError(path, lines.get(LANGUAGE_NAME, 0), f"{LANGUAGE_NAME} must have id {LANGUAGE_NAME_ID}")
    return ids, lines


def parse_literal(text, path, number):
    """Reads one quoted literal at the start of text; returns its value and what follows."""
    if not text.startswith('"'):
        raise StringsError(path, number, "expected a quoted string")
    out, index = [], 1
    while True:
        if index >= len(text):
            raise StringsError(path, number, "string has no closing quote")
        char = text[index]
        if char == '"':
            return "".join(out), text[index + 1:]
        if char == "\\":
            escape = text[index + 1:index + 2]
            if escape in ESCAPES:
                out.append(ESCAPES[escape])
                index += 2
                continue
            if escape == "u":
                digits = text[index + 2:index + 6]
                if not re.fullmatch(r"[0-9A-Fa-f]{4}", digits):
                    raise StringsError(path, number, "\\u takes four hex digits")
                value = int(digits, 16)
                if value == 0 or 0xD800 <= value <= 0xDFFF:
                    raise StringsError(path, number, f"\\u{digits} is not a character a UCS-2 string holds")
                out.append(chr(value))
                index += 6
                continue
            raise StringsError(path, number, f"unknown escape \\{escape}")
        if ord(char) < 0x20 or ord(char) == 0x7F:
            raise StringsError(path, number, f"control character U+{ord(char):04X}; write it as an escape")
        if ord(char) > 0xFFFF:
            raise StringsError(path, number, f"U+{ord(char):X} lies outside UCS-2")
        out.append(char)
        index += 1


def parse_whole_literal(text, path, number):
    value, rest = parse_literal(text, path, number)
    if rest.strip():
        raise StringsError(path, number, f"unexpected text after the string: {rest.strip()!r}")
    return value


def read_language(path, ids):
    lines = read_lines(path)
    language, last = None, None
    for number, line in enumerate(lines, 1):
        if is_blank(line):
            continue
        if language is None:
            match = re.fullmatch(r"language\s+(\S+)\s+(.*)", line.strip())
            if not match:
                raise StringsError(path, number, 'the first line must be `language CODE "Display name"`')
            code = match.group(1)
            if not LANGUAGE_CODE.fullmatch(code):
                raise StringsError(path, number, f"{code!r} is not a language code such as en-US")
            if Path(path).stem != code:
                raise StringsError(path, number, f"file declares {code} but is named {Path(path).name}")
            language = Language(code, parse_whole_literal(match.group(2), path, number), Path(path))
            continue
        if line[:1].isspace() and line.lstrip().startswith('"'):
            if last is None:
                raise StringsError(path, number, "continuation line without a string above it")
            language.strings[last] += parse_whole_literal(line.lstrip(), path, number)
            continue
        match = re.fullmatch(r"(\S+?)\s*=\s*(.*)", line.strip())
        if not match:
            raise StringsError(path, number, 'expected `NAME = "text"`')
        name = match.group(1)
        if not IDENTIFIER.fullmatch(name):
            raise StringsError(path, number, f"{name!r} is not a name")
        if name == LANGUAGE_NAME:
            raise StringsError(path, number, f"{LANGUAGE_NAME} comes from the language line")
        if name not in ids:
            raise StringsError(path, number, f"unknown name {name}; give it an id in the id file first")
        if name in language.strings:
            raise StringsError(path, number, f"{name} is already defined on line {language.lines[name]}")
        language.strings[name] = parse_whole_literal(match.group(2), path, number)
        language.lines[name] = number
        last = name
    if language is None:
        raise StringsError(path, len(lines), "no language line")
    language.strings[LANGUAGE_NAME] = language.display_name
    return language


def order_languages(languages, fallback):
    """The fallback language first, the rest as given; each language once."""
    seen = {}
    for language in languages:
        if language.code in seen:
            raise StringsError(language.path, 1, f"{language.code} is also defined in {seen[language.code].path}")
        seen[language.code] = language
    if fallback not in seen:
        raise StringsError(Path(fallback + ".strings"), 0, f"the fallback language {fallback} is missing")
    return [seen[fallback]] + [language for language in languages if language.code != fallback]


def check_fallback_complete(ids, id_lines, fallback, ids_path):
    for name in ids:
        if name not in fallback.strings:
            raise StringsError(ids_path, id_lines[name], f"{name} has no text in {fallback.path.name}")


def conversions(text):
    """The formatter's conversions of text, in order, without the plain percent signs."""
    return [match.group(0) for match in CONVERSION.finditer(text) if match.group(1) != "%"]


def check_translation(language, reference, ids, id_lines):
    """A translation holds every string of the reference, each with the reference's conversions."""
    for name in ids:
        if name == LANGUAGE_NAME:
            continue
        if name not in language.strings:
            raise StringsError(language.path, 0, f"{name} has no text (see {reference.path.name}:"
                                                 f"{reference.lines.get(name, id_lines[name])})")
        wanted, found = conversions(reference.strings[name]), conversions(language.strings[name])
        if found != wanted:
            raise StringsError(language.path, language.lines[name],
                               f"{name} has the conversions {' '.join(found) or 'none'}, but "
                               f"{reference.path.name} has {' '.join(wanted) or 'none'}")


def string_blocks(texts):
    """Blocks for {id: text}: one UCS-2 string per id, skips over the ids between."""
    out = bytearray()
    next_id = 1
    for string_id in sorted(texts):
        gap = string_id - next_id
        while gap > 0:
            if gap <= 0xFF:
                out += struct.pack("<BB", SIBT_SKIP1, gap)
            else:
                out += struct.pack("<BH", SIBT_SKIP2, min(gap, 0xFFFF))
            gap -= min(gap, 0xFFFF)
        out += bytes([SIBT_STRING_UCS2]) + (texts[string_id] + "\0").encode("utf-16-le")
        next_id = string_id + 1
    out.append(SIBT_END)
    return bytes(out)


def package_header(kind, length):
    if length > 0xFFFFFF:
        raise ValueError(f"package of {length} bytes exceeds the 24-bit length")
    return struct.pack("<I", length | kind << 24)


def string_package(code, texts):
    language = code.encode("ascii") + b"\0"
    header_size = 4 + 4 + 4 + LANGUAGE_WINDOW_BYTES + 2 + len(language)
    blocks = string_blocks(texts)
    body = (struct.pack("<II", header_size, header_size) + bytes(LANGUAGE_WINDOW_BYTES)
            + struct.pack("<H", LANGUAGE_NAME_ID) + language + blocks)
    return package_header(PACKAGE_STRINGS, 4 + len(body)) + body


def package_list(list_guid, packages):
    body = b"".join(packages) + package_header(PACKAGE_END, 4)
    return list_guid + struct.pack("<I", 20 + len(body)) + body


def texts_of(language, ids):
    return {string_id: language.strings[name] for name, string_id in ids.items()}


def header_text(ids, ids_path):
    lines = ["#pragma once",
             f"// String ids of the setup driver, generated from {Path(ids_path).name}; edit that file, not this one.",
             "",
             '#include "platform/uefi/hii.h"',
             '#include "platform/uefi/types.h"',
             "",
             "namespace Str {"]
    for name, string_id in sorted(ids.items(), key=lambda item: item[1]):
        lines.append(f"inline constexpr EFI_STRING_ID {name} = {string_id};")
    lines += ["}  // namespace Str", ""]
    return "\n".join(lines)


def read_glyph_package(path):
    """An HII simple-font package made beside the strings, checked to be one whole package."""
    try:
        data = Path(path).read_bytes()
    except OSError as error:
        raise StringsError(path, 0, error.strerror)
    if len(data) < 8 or data[3] != PACKAGE_SIMPLE_FONTS or int.from_bytes(data[:3], "little") != len(data):
        raise StringsError(path, 0, "not one HII simple-font package")
    return data


def compile_strings(ids_path, language_paths, fallback=DEFAULT_FALLBACK, list_guid=None, glyphs=None):
    """Returns (header text, package list bytes); glyphs, a simple-font package, follows the strings."""
    ids, id_lines = read_ids(ids_path)
    languages = order_languages([read_language(path, ids) for path in language_paths], fallback)
    check_fallback_complete(ids, id_lines, languages[0], ids_path)
    for language in languages[1:]:
        check_translation(language, languages[0], ids, id_lines)
    packages = [string_package(language.code, texts_of(language, ids)) for language in languages]
    if glyphs is not None:
        packages.append(read_glyph_package(glyphs))
    list_guid = list_guid or guid.parse(DEFAULT_PACKAGE_LIST_GUID)
    return header_text(ids, ids_path), package_list(list_guid, packages)


def main(argv):
    parser = argparse.ArgumentParser(prog="strings.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ids", required=True, type=Path, help="the file that pins each name to its id")
    parser.add_argument("--header", required=True, type=Path, help="the C++ header of ids to write")
    parser.add_argument("--package", required=True, type=Path, help="the HII package list to write")
    parser.add_argument("--fallback", default=DEFAULT_FALLBACK,
                        help=f"the first language, which every other one translates whole (default {DEFAULT_FALLBACK})")
    parser.add_argument("--guid", type=guid.argument, default=guid.parse(DEFAULT_PACKAGE_LIST_GUID),
                        help=f"the package list's GUID (default {DEFAULT_PACKAGE_LIST_GUID})")
    parser.add_argument("--glyphs", type=Path, help="an HII simple-font package to carry after the strings")
    parser.add_argument("languages", nargs="+", type=Path, help="one CODE.strings file a language")
    args = parser.parse_args(argv)
    try:
        header, package = compile_strings(args.ids, args.languages, args.fallback, args.guid, args.glyphs)
    except StringsError as error:
        print(f"strings.py: {error}", file=sys.stderr)
        return 1
    for path, data in ((args.header, header.encode()), (args.package, package)):
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
