#!/usr/bin/python3
"""The pictures of the build: SVG rendered to PNG and packed once, for GUI_RESOURCE_PROTOCOL.

  pictures.py names --list resources/pictures/pictures.txt --header picture_ids.h
  pictures.py pack --list resources/pictures/pictures.txt --board-list board/pictures/pictures.txt
                   --out board_pictures.cpp [--logo logo.bmp [--logo-svg boot_logo.svg]] [--badge badge.svg]

The front end's list has lines `INDEX NAME FILE [ROLE]`: an index in the setup resource file
(3000 to 3299), the name code uses (Picture::Name), the SVG, and for line icons the role colour
that `currentColor` becomes. `FIRST-LAST NAME FILE [ROLE]` is a sequence of frames drawn from one
SVG: each `{expression}` in it is evaluated for the frame's `phase` (0 for the first, up to
below 1 for the last) and may carry a format (`{3 + 7 * phase:.2f}`); the header names the
first frame and NAMEFrames, the count. `names` writes the header of those names and checks the list;
it renders nothing, since the front end only names its pictures and the board serves them.

The board's list has lines `GUID INDEX FILE`, or `GUID FIRST-LAST spinner SIZE` for the frames
of a busy strip that the tool draws. `pack` renders both lists into one archive as a C++ source
(kBoardPictures; layout in board/drivers/gui_resource.h): "QPIC", a u32 count, entries
{file GUID, u32 index, u32 offset, u32 size}, a u32 strip count and strips {file GUID, u32 first
index, u32 frame count}, then the PNGs, each on an 8-byte boundary. --logo also writes the logo
as a 24-bit BMP for the firmware file the power-on screen reads: the board list's picture 1, or
the one drawn by --logo-svg. --badge adds the logo screen's badge as a baseline JPEG (kBoardBadge).
"""

import argparse
import io
import math
import re
import struct
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import guid  # noqa: E402

MAGIC = b"QPIC"
RESOURCE_FILE = "CC5840D2-D8EA-459E-BAF4-349AC710EBBE"
FIRST_INDEX, LAST_INDEX = 3000, 3299
LOGO_INDEX = 1
# The palette of docs/look.md, by role.
ROLES = {"text": "#F2F5F7", "secondary": "#9AA7B2", "accent": "#1CECFE", "ground": "#101418",
         "warning": "#FF0037", "positive": "#6CE55A"}
FRAME_FIELD = re.compile(r"\{([^{}:]+)(?::([^{}]+))?\}")


def fail(message):
    raise SystemExit(f"pictures.py: {message}")


def list_lines(path):
    """(line number, fields) of the lines that are not blank or comments."""
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if line:
            yield number, line.split()


def read_names(path):
    """(index, name, SVG path, colour or None, frame phase or None, frame count) per picture of
    the front end's list, checked: indexes in its range and unique, names unique identifiers,
    files present, roles known. A sequence gives one entry a frame, each with its name."""
    entries, indexes, names = [], set(), set()
    for number, parts in list_lines(path):
        where = f"{path}:{number}"
        span = re.fullmatch(r"(\d+)(?:-(\d+))?", parts[0]) if parts else None
        if len(parts) not in (3, 4) or span is None:
            fail(f"{where}: expected `INDEX NAME FILE [ROLE]` or `FIRST-LAST NAME FILE [ROLE]`")
        first = int(span.group(1))
        last = int(span.group(2)) if span.group(2) else first
        name, file = parts[1], Path(path).parent / parts[2]
        if not FIRST_INDEX <= first <= last <= LAST_INDEX:
            fail(f"{where}: {parts[0]} is outside {FIRST_INDEX} to {LAST_INDEX}")
        span_indexes = set(range(first, last + 1))
        if span_indexes & indexes or name in names:
            fail(f"{where}: {parts[0]} or {name} is given twice")
        if not re.fullmatch(r"[A-Z][A-Za-z0-9]*", name):
            fail(f"{where}: {name} is not a picture name")
        if not file.is_file():
            fail(f"{where}: {file} is missing")
        colour = None
        if len(parts) == 4:
            if parts[3] not in ROLES:
                fail(f"{where}: unknown role {parts[3]}")
            colour = ROLES[parts[3]]
            if "currentColor" not in file.read_text():
                fail(f"{where}: a role colour is given but {file.name} has no currentColor")
        count = last - first + 1
        if span.group(2) and not FRAME_FIELD.search(file.read_text()):
            fail(f"{where}: a sequence is given but {file.name} has no {{phase}} field")
        indexes |= span_indexes
        names.add(name)
        for frame in range(count):
            entries.append((first + frame, name, file, colour, frame / count if span.group(2) else None, count))
    return entries


def frame_text(text, phase):
    """The SVG of one frame: each field evaluated for the phase."""
    def value(match):
        result = eval(match.group(1), {"__builtins__": {}, "math": math}, {"phase": phase})
        return format(result, match.group(2) or "")
    return FRAME_FIELD.sub(value, text)


def read_board_list(path):
    """(GUID bytes, index, SVG path) for `GUID INDEX FILE` lines, and (GUID bytes, first index,
    frame count, size) for `GUID FIRST-LAST spinner SIZE` lines."""
    entries, strips = [], []
    for number, parts in list_lines(path):
        where = f"{path}:{number}"
        strip = len(parts) == 4 and parts[2] == "spinner" and re.fullmatch(r"\d+-\d+", parts[1]) and parts[3].isdigit()
        if not strip and (len(parts) != 3 or not parts[1].isdigit()):
            fail(f"{where}: expected `GUID INDEX FILE` or `GUID FIRST-LAST spinner SIZE`")
        try:
            file_guid = guid.parse(parts[0])
        except ValueError as error:
            fail(f"{where}: {error}")
        if strip:
            first, last = map(int, parts[1].split("-"))
            if last < first:
                fail(f"{where}: the strip ends before it starts")
            strips.append((file_guid, first, last - first + 1, int(parts[3])))
        else:
            entries.append((file_guid, int(parts[1]), Path(path).parent / parts[2]))
    return entries, strips


def render(svg, colour=None, phase=None):
    """The SVG as PNG bytes, with `currentColor` drawn in `colour` when one is given, and for
    a frame of a sequence its fields evaluated for the phase."""
    text = Path(svg).read_text()
    if phase is not None:
        text = frame_text(text, phase)
    if colour is not None:
        text = text.replace("currentColor", colour)
    result = subprocess.run(["rsvg-convert", "--format", "png"], input=text.encode(), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=60)
    if result.returncode != 0:
        fail(f"{svg}: {result.stderr.decode().strip()}")
    return result.stdout


def spinner_frames(count, size):
    """A busy ring in the accent colour whose bright arc turns once over the frames."""
    from PIL import Image, ImageDraw
    frames, scale = [], 4
    for frame in range(count):
        picture = Image.new("RGBA", (size * scale, size * scale), (0, 0, 0, 0))
        draw = ImageDraw.Draw(picture)
        box = (scale * 2, scale * 2, scale * (size - 2), scale * (size - 2))
        draw.arc(box, 0, 360, fill=(0x1C, 0xEC, 0xFE, 70), width=scale * 3)
        start = 360 * frame / count
        draw.arc(box, start, start + 90, fill=(0x1C, 0xEC, 0xFE, 255), width=scale * 3)
        out = io.BytesIO()
        picture.resize((size, size), Image.LANCZOS).save(out, format="PNG")
        frames.append(out.getvalue())
    return frames


def archive(pictures, strips=()):
    """pictures: (16 GUID bytes, index, PNG bytes); strips: (16 GUID bytes, first index, frame
    count), the animated strips whose frames are pictures of consecutive indices."""
    # Pictures start on 8-byte boundaries, the first after the tables.
    tables = 8 + 28 * len(pictures) + 4 + 24 * len(strips)
    table_size = tables + -tables % 8
    table, data = bytearray(MAGIC + struct.pack("<I", len(pictures))), bytearray()
    for file_guid, index, png in pictures:
        table += file_guid + struct.pack("<III", index, table_size + len(data), len(png))
        data += png
        data += bytes(-len(data) % 8)
    table += struct.pack("<I", len(strips))
    for file_guid, first, count in strips:
        table += file_guid + struct.pack("<II", first, count)
    table += bytes(table_size - len(table))
    return bytes(table + data)


def names_header(entries):
    lines = ["#pragma once", "// The front end's pictures by name: their indexes in the setup resource file.",
             "// Generated by tools/pictures.py from resources/pictures/pictures.txt.", "",
             '#include "platform/uefi/types.h"', "", "namespace Picture {"]
    for index, name, _, _, phase, count in entries:
        if phase:
            continue
        lines.append(f"inline constexpr UINT16 {name} = {index};")
        if phase is not None:
            lines.append(f"inline constexpr UINT16 {name}Frames = {count};")
    lines += [f"inline constexpr UINT16 kFirst = {FIRST_INDEX};", f"inline constexpr UINT16 kLast = {LAST_INDEX};",
              "}  // namespace Picture", ""]
    return "\n".join(lines)


def bmp(png):
    from PIL import Image
    picture = Image.open(io.BytesIO(png)).convert("RGB")
    out = io.BytesIO()
    picture.save(out, format="BMP")
    return out.getvalue()


def jpeg(png):
    from PIL import Image
    picture = Image.open(io.BytesIO(png)).convert("RGBA")
    ground = Image.new("RGB", picture.size, (0, 0, 0))
    ground.paste(picture, mask=picture.split()[3])
    out = io.BytesIO()
    ground.save(out, format="JPEG", quality=92, subsampling=2)
    return out.getvalue()


def byte_rows(blob):
    return ",\n    ".join(", ".join(f"0x{byte:02X}" for byte in blob[at:at + 16]) for at in range(0, len(blob), 16))


def pack(names, board_list):
    """The archive of both lists; no index may stand in both."""
    board_entries, strips = read_board_list(board_list) if board_list else ([], [])
    front_end = read_names(names) if names else []
    file_guid = guid.parse(RESOURCE_FILE)
    taken = {(bytes(g), index) for g, index, _ in board_entries}
    taken |= {(bytes(g), first + i) for g, first, count, _ in strips for i in range(count)}
    clash = sorted(index for index, *_ in front_end if (bytes(file_guid), index) in taken)
    if clash:
        fail(f"{names}: index {clash[0]} is also one of {board_list}")
    pictures = [(g, index, render(svg)) for g, index, svg in board_entries]
    for g, first, count, size in strips:
        pictures += [(g, first + i, png) for i, png in enumerate(spinner_frames(count, size))]
    pictures += [(file_guid, index, render(svg, colour, phase)) for index, _, svg, colour, phase, _ in front_end]
    return pictures, archive(pictures, [(g, first, count) for g, first, count, _ in strips])


def write_pack(args):
    pictures, blob = pack(args.list, args.board_list)
    source = ["// The board's pictures, generated by tools/pictures.py.", "",
              '#include "platform/uefi/types.h"', "",
              "extern const UINT8 kBoardPictures[];", "extern const UINTN kBoardPicturesSize;",
              "alignas(8) const UINT8 kBoardPictures[] = {", "    " + byte_rows(blob) + "};",
              f"const UINTN kBoardPicturesSize = {len(blob)};", ""]
    if args.badge:
        badge = jpeg(render(args.badge))
        source += ["extern const UINT8 kBoardBadge[];", "extern const UINTN kBoardBadgeSize;",
                   "const UINT8 kBoardBadge[] = {", "    " + byte_rows(badge) + "};",
                   f"const UINTN kBoardBadgeSize = {len(badge)};", ""]
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_text("\n".join(source))
    if args.logo and args.logo_svg:
        args.logo.write_bytes(bmp(render(args.logo_svg)))
    elif args.logo:
        logo = next((png for _, index, png in pictures if index == LOGO_INDEX), None)
        if logo is None:
            fail(f"{args.board_list}: no picture with index {LOGO_INDEX}, the logo")
        args.logo.write_bytes(bmp(logo))


def main(argv):
    parser = argparse.ArgumentParser(prog="pictures.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    names = commands.add_parser("names", help="the header of the front end's picture names")
    names.add_argument("--list", required=True, type=Path)
    names.add_argument("--header", required=True, type=Path)
    packing = commands.add_parser("pack", help="the archive the board serves")
    packing.add_argument("--list", type=Path, help="the front end's list")
    packing.add_argument("--board-list", type=Path, help="the board's list")
    packing.add_argument("--out", required=True, type=Path)
    packing.add_argument("--logo", type=Path)
    packing.add_argument("--logo-svg", type=Path)
    packing.add_argument("--badge", type=Path)
    args = parser.parse_args(argv)
    if args.command == "names":
        header = names_header(read_names(args.list))
        args.header.parent.mkdir(parents=True, exist_ok=True)
        args.header.write_text(header)
    else:
        write_pack(args)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
