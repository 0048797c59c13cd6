#!/usr/bin/python3
"""Renders the board's SVG pictures to PNG and packs them for GUI_RESOURCE_PROTOCOL, as a
C++ source with the archive's bytes (see board/drivers/gui_resource.h for the layout).

  pack_pictures.py --list pictures.txt --out board_pictures.cpp [--logo logo.bmp [--logo-svg boot_logo.svg]]
                   [--badge badge.svg]

--logo also writes the logo as a 24-bit BMP, for the firmware file the power-on screen reads:
the list's logo, or the picture drawn by --logo-svg. --badge adds the board's badge for the
logo screen to the source, as a baseline JPEG (kBoardBadge).
"""

import argparse
import io
import re
import struct
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))

import guid  # noqa: E402

MAGIC = b"QPIC"
LOGO_INDEX = 1


def render(svg):
    result = subprocess.run(["rsvg-convert", "--format", "png", str(svg)], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=60)
    if result.returncode != 0:
        raise SystemExit(f"pack_pictures.py: {svg}: {result.stderr.decode().strip()}")
    return result.stdout


def read_list(path):
    """(GUID bytes, index, SVG path) for `GUID INDEX FILE` lines, and (GUID bytes, first index,
    frame count, size) for `GUID FIRST-LAST spinner SIZE` lines: the frames of a busy strip."""
    entries, strips = [], []
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        parts = line.split()
        strip = len(parts) == 4 and parts[2] == "spinner" and re.fullmatch(r"\d+-\d+", parts[1]) and parts[3].isdigit()
        if not strip and (len(parts) != 3 or not parts[1].isdigit()):
            raise SystemExit(f"pack_pictures.py: {path}:{number}: expected `GUID INDEX FILE` or "
                             "`GUID FIRST-LAST spinner SIZE`")
        try:
            file_guid = guid.parse(parts[0])
        except ValueError as error:
            raise SystemExit(f"pack_pictures.py: {path}:{number}: {error}")
        if strip:
            first, last = map(int, parts[1].split("-"))
            if last < first:
                raise SystemExit(f"pack_pictures.py: {path}:{number}: the strip ends before it starts")
            strips.append((file_guid, first, last - first + 1, int(parts[3])))
        else:
            entries.append((file_guid, int(parts[1]), Path(path).parent / parts[2]))
    return entries, strips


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


def main(argv):
    parser = argparse.ArgumentParser(prog="pack_pictures.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", required=True, type=Path, action="append",
                        help="a picture list; given again, the lists are packed together")
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--logo", type=Path)
    parser.add_argument("--logo-svg", type=Path)
    parser.add_argument("--badge", type=Path)
    args = parser.parse_args(argv)
    entries, strips = [], []
    for path in args.list:
        more_entries, more_strips = read_list(path)
        entries += more_entries
        strips += more_strips
    pictures = [(file_guid, index, render(svg)) for file_guid, index, svg in entries]
    for file_guid, first, count, size in strips:
        pictures += [(file_guid, first + i, png) for i, png in enumerate(spinner_frames(count, size))]
    blob = archive(pictures, [(file_guid, first, count) for file_guid, first, count, _ in strips])
    source = ["// The board's pictures, generated by board/pictures/pack_pictures.py.", "",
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
            raise SystemExit(f"pack_pictures.py: {args.list[0]}: no picture with index {LOGO_INDEX}, the logo")
        args.logo.write_bytes(bmp(logo))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
