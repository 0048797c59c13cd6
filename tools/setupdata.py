#!/usr/bin/python3
"""Writes the setup data blob that the driver reads at start from its freeform section: the
screen strings, the pages, control data, variables, the forms-package length table, the
special variables and the page ids.

  setupdata.py --ids resources/strings/ids.txt --out setup_data.bin

As a module, layout(SetupData(...)) lays out records that a forms compiler produces.

Layout, all little-endian, offsets from the blob's start unless said otherwise:
  +0   magic "SETUPDAT", u32 format version, u32 blob size, then zeros up to +40
  +40  u32 offset of the screen strings (16 bytes; u16 +8 title id, u16 +10 version id)
  +44  u32 offset of the page list           (offsets from the blob's start)
  +48  u32 offset of the control data area   (bytes as given)
  +52  u32 offset of the variable list       (offsets from the list itself)
  +56  u32 offset of the forms-package length table (8 bytes a page id from page id 1 on,
       the root page's id having none; it ends where the special-variable list starts)
  +60  u32 offset of the special-variable list (offsets from the list itself)
  +64  u32 offset of the page-id list        (offsets from the list itself; the 20-byte
       records follow one another from the first offset on)
A list is a u32 count, count u32 offsets, then the records, each 4-aligned. Every area
starts 8-aligned.
"""

import argparse
import struct
import sys
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import strings  # noqa: E402

MAGIC = b"SETUPDAT"
FORMAT_VERSION = 1
IDENTITY_SIZE = 40
DIRECTORY = ("screen_strings", "pages", "control_data", "variables", "forms_lengths",
             "special_variables", "page_ids")
DIRECTORY_OFFSET = IDENTITY_SIZE
SCREEN_STRINGS_SIZE = 16
PAGE_ID_SIZE = 20
FORMS_LENGTH_SIZE = 8
AREA_ALIGNMENT = 8
RECORD_ALIGNMENT = 4


class SetupDataError(Exception):
    """Records that cannot be laid out as the driver reads them."""


@dataclass
class SetupData:
    title_string: int
    version_string: int
    pages: list = field(default_factory=list)
    control_data: bytes = b""
    variables: list = field(default_factory=list)
    forms_lengths: list = field(default_factory=list)  # one 8-byte entry a page id after the first
    special_variables: list = field(default_factory=list)
    page_ids: list = field(default_factory=list)  # 20-byte records


def pad_to(buffer, alignment):
    buffer += bytes(-len(buffer) % alignment)


def screen_strings(title, version):
    for name, value in (("title", title), ("version", version)):
        if not 1 <= value <= 0xFFFF:
            raise SetupDataError(f"{name} string id {value} is not a string id")
    return bytes(8) + struct.pack("<HH", title, version) + bytes(4)


def offset_list(records, base, list_start, contiguous=False):
    """A u32 count, the offsets, then the records. Offsets count from `base`, a position in
    the blob at or before list_start; `contiguous` leaves no padding between records."""
    table_size = 4 + 4 * len(records)
    body, offsets = bytearray(), []
    for record in records:
        if not contiguous:
            pad_to(body, RECORD_ALIGNMENT)
        offsets.append(list_start - base + table_size + len(body))
        body += record
    return struct.pack(f"<I{len(offsets)}I", len(offsets), *offsets) + bytes(body)


def check(data):
    for record in data.page_ids:
        if len(record) != PAGE_ID_SIZE:
            raise SetupDataError(f"a page-id record is {len(record)} bytes, not {PAGE_ID_SIZE}")
    for entry in data.forms_lengths:
        if len(entry) != FORMS_LENGTH_SIZE:
            raise SetupDataError(f"a forms-package length entry is {len(entry)} bytes, not {FORMS_LENGTH_SIZE}")
    if len(data.forms_lengths) != max(0, len(data.page_ids) - 1):
        raise SetupDataError(f"{len(data.forms_lengths)} forms-package lengths for {len(data.page_ids)} page ids "
                             "(one for each after the first)")


def layout(data):
    """The blob's bytes."""
    check(data)
    blob = bytearray(IDENTITY_SIZE + 4 * len(DIRECTORY))
    offsets = {}

    def area(name, encode):
        pad_to(blob, AREA_ALIGNMENT)
        offsets[name] = len(blob)
        blob.extend(encode(len(blob)))

    area("screen_strings", lambda at: screen_strings(data.title_string, data.version_string))
    area("pages", lambda at: offset_list(data.pages, 0, at))
    area("control_data", lambda at: bytes(data.control_data))
    area("variables", lambda at: offset_list(data.variables, at, at))
    # The length table has no count of its own: it ends where the special variables begin,
    # so nothing may come between them (its 8-byte entries keep the next area aligned).
    area("forms_lengths", lambda at: b"".join(data.forms_lengths))
    offsets["special_variables"] = len(blob)
    blob.extend(offset_list(data.special_variables, len(blob), len(blob)))
    area("page_ids", lambda at: offset_list(data.page_ids, at, at, contiguous=True))

    struct.pack_into("<8sII", blob, 0, MAGIC, FORMAT_VERSION, len(blob))
    for index, name in enumerate(DIRECTORY):
        struct.pack_into("<I", blob, DIRECTORY_OFFSET + 4 * index, offsets[name])
    return bytes(blob)


def main(argv):
    parser = argparse.ArgumentParser(prog="setupdata.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, type=Path, help="the blob to write")
    parser.add_argument("--ids", required=True, type=Path, help="the string id file, to resolve the names below")
    parser.add_argument("--title", default="SetupTitle", help="name of the title line's string (default SetupTitle)")
    parser.add_argument("--version", default="VersionLine",
                        help="name of the version line's string (default VersionLine)")
    args = parser.parse_args(argv)
    try:
        ids, _ = strings.read_ids(args.ids)
        for name in (args.title, args.version):
            if name not in ids:
                raise SetupDataError(f"{args.ids}: no string named {name}")
        blob = layout(SetupData(title_string=ids[args.title], version_string=ids[args.version]))
    except (strings.StringsError, SetupDataError) as error:
        print(f"setupdata.py: {error}", file=sys.stderr)
        return 1
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_bytes(blob)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
