#!/usr/bin/python3
"""Writes a PI firmware volume (FFS2, erase polarity 1, memory-mapped and read-only) whose
DXE drivers the DXE dispatcher runs once the volume is handed to ProcessFirmwareVolume.

Each --driver starts a file of type DRIVER holding a dependency expression that is always
true, the PE32 image and its name; the --freeform and --raw options after it add sections
to that same file. Each --file is a FREEFORM file of its own with one raw section, for data
that drivers read from the volume (pictures, say):

  mkfv.py --out setup.fv \\
      --driver 85757FCB-22F3-4DE1-BCEA-B4986C7F422A Setup setup.efi \\
      --freeform FE612B72-203C-47B1-8560-A66D946EB371 setup_data.bin \\
      --file 7BB28B99-61BB-11D5-9A5D-0090273FC14D logo.bmp \\
      --driver ...
"""

import argparse
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import guid  # noqa: E402

FFS2_FILE_SYSTEM = guid.parse("8C8CE578-8A3D-4F1C-9935-896185C32DD3")
DEFAULT_VOLUME_NAME = "06CCA66C-291F-457F-9D61-EEA20DED019B"
SIGNATURE = b"_FVH"
HEADER_REVISION = 2

# Readable, memory-mapped, not writable, with erased bytes reading as 1 and files 8-aligned.
FVB2_READ_DISABLED_CAP = 0x00000001
FVB2_READ_ENABLED_CAP = 0x00000002
FVB2_READ_STATUS = 0x00000004
FVB2_WRITE_DISABLED_CAP = 0x00000008
FVB2_STICKY_WRITE = 0x00000200
FVB2_MEMORY_MAPPED = 0x00000400
FVB2_ERASE_POLARITY = 0x00000800
FVB2_ALIGNMENT_8 = 0x00030000
VOLUME_ATTRIBUTES = (FVB2_READ_DISABLED_CAP | FVB2_READ_ENABLED_CAP | FVB2_READ_STATUS
                     | FVB2_WRITE_DISABLED_CAP | FVB2_STICKY_WRITE | FVB2_MEMORY_MAPPED
                     | FVB2_ERASE_POLARITY | FVB2_ALIGNMENT_8)

FILETYPE_FREEFORM = 0x02
FILETYPE_DRIVER = 0x07
FILETYPE_PAD = 0xF0
FILE_ATTRIBUTE_CHECKSUM = 0x40
FILE_HEADER_SIZE = 24
FILE_ALIGNMENT = 8
# A file's 24-bit size field: anything larger needs the large-file header, which only
# the FFS3 file system knows.
MAX_FILE_SIZE = 0xFFFFFF

# State bits are "set" by clearing them, since erased bytes read as 1. A whole file is
# under construction, its header valid and its data valid.
FILE_HEADER_CONSTRUCTION = 0x01
FILE_HEADER_VALID = 0x02
FILE_DATA_VALID = 0x04
FILE_STATE_VALID = ~(FILE_HEADER_CONSTRUCTION | FILE_HEADER_VALID | FILE_DATA_VALID) & 0xFF

SECTION_PE32 = 0x10
SECTION_DXE_DEPEX = 0x13
SECTION_USER_INTERFACE = 0x15
SECTION_FREEFORM_SUBTYPE_GUID = 0x18
SECTION_RAW = 0x19
SECTION_ALIGNMENT = 4

DEPEX_TRUE = 0x06
DEPEX_END = 0x08

ERASED = 0xFF


class VolumeError(Exception):
    """Input that cannot become a valid volume."""


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def checksum8(data):
    """The byte that makes the 8-bit sum of data and itself zero."""
    return (-sum(data)) & 0xFF


def checksum16(data):
    """The word that makes the 16-bit sum of data's little-endian words and itself zero."""
    words = struct.unpack(f"<{len(data) // 2}H", data)
    return (-sum(words)) & 0xFFFF


def section(kind, body):
    size = 4 + len(body)
    if size > MAX_FILE_SIZE:
        raise VolumeError(f"section of type 0x{kind:02X} is {size} bytes, more than a 24-bit size holds")
    return size.to_bytes(3, "little") + bytes([kind]) + body


def check_pe(image, origin):
    """Refuses what is not an x86-64 PE image: a wrong input would otherwise only show as
    a driver that never starts."""
    if len(image) < 0x40 or image[:2] != b"MZ":
        raise VolumeError(f"{origin}: not a PE image (no MZ header)")
    pe_offset = struct.unpack_from("<I", image, 0x3C)[0]
    if pe_offset + 6 > len(image) or image[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise VolumeError(f"{origin}: not a PE image (no PE signature)")
    machine = struct.unpack_from("<H", image, pe_offset + 4)[0]
    if machine != 0x8664:
        raise VolumeError(f"{origin}: PE machine is 0x{machine:04X}, not x86-64")


def file_data(sections):
    """Sections one after another, each 4-aligned from the start of the file's data (which
    is itself 8-aligned in the volume)."""
    out = bytearray()
    for item in sections:
        out += bytes(align(len(out), SECTION_ALIGNMENT) - len(out))
        out += item
    return bytes(out)


def ffs_file(name, kind, data):
    size = FILE_HEADER_SIZE + len(data)
    if size > MAX_FILE_SIZE:
        raise VolumeError(f"file {guid.format(name)} is {size} bytes, more than an FFS2 file holds")
    # The header checksum is taken with the state and the data checksum counted as zero.
    header = bytearray(name + bytes([0, 0, kind, FILE_ATTRIBUTE_CHECKSUM]) + size.to_bytes(3, "little") + b"\0")
    header[16] = checksum8(header)
    header[17] = checksum8(data)
    header[23] = FILE_STATE_VALID
    return bytes(header) + data


def driver_file(name, ui_name, image, extras):
    """A DRIVER file: dependency TRUE END, the image, its UTF-16 name, then extras (already
    encoded sections)."""
    sections = [section(SECTION_DXE_DEPEX, bytes([DEPEX_TRUE, DEPEX_END])),
                section(SECTION_PE32, image),
                section(SECTION_USER_INTERFACE, (ui_name + "\0").encode("utf-16-le"))]
    return ffs_file(name, FILETYPE_DRIVER, file_data(sections + list(extras)))


def freeform_section(subtype, payload):
    return section(SECTION_FREEFORM_SUBTYPE_GUID, subtype + payload)


def raw_section(payload):
    return section(SECTION_RAW, payload)


def volume_header(length, block_size, ext_header_offset):
    blocks = length // block_size
    header = bytearray(bytes(16) + FFS2_FILE_SYSTEM
                       + struct.pack("<Q4sIHHHBB", length, SIGNATURE, VOLUME_ATTRIBUTES, 0, 0,
                                     ext_header_offset, 0, HEADER_REVISION)
                       + struct.pack("<IIII", blocks, block_size, 0, 0))
    struct.pack_into("<H", header, 48, len(header))
    struct.pack_into("<H", header, 50, checksum16(header))
    return bytes(header)


HEADER_SIZE = len(volume_header(0x1000, 0x1000, 0))


def volume(files, name, block_size=0x1000, size=None):
    """The whole volume: header and block map, a pad file carrying the extended header with
    the volume's name, the files 8-aligned, and erased bytes up to the end."""
    ext_header = name + struct.pack("<I", 20)
    # The extended header sits inside a pad file, so a reader that walks files from the end
    # of the header and one that starts after the extended header both see valid files.
    pad = ffs_file(b"\xFF" * 16, FILETYPE_PAD, ext_header)
    body = bytearray(pad)
    names = set()
    for item in files:
        if item[:16] in names:
            raise VolumeError(f"two files are named {guid.format(item[:16])}")
        names.add(item[:16])
        body += bytes([ERASED]) * (align(HEADER_SIZE + len(body), FILE_ALIGNMENT) - HEADER_SIZE - len(body))
        body += item
    used = HEADER_SIZE + len(body)
    length = align(used, block_size) if size is None else size
    if length % block_size:
        raise VolumeError(f"volume size {length} is not a multiple of the block size {block_size}")
    if used > length:
        raise VolumeError(f"the files need {used} bytes, more than the volume's {length}")
    header = volume_header(length, block_size, HEADER_SIZE + FILE_HEADER_SIZE)
    return header + bytes(body) + bytes([ERASED]) * (length - used)


class Ordered(argparse.Action):
    """Keeps --driver, --freeform, --raw and --file in the order given, since sections belong
    to the driver before them."""

    def __call__(self, parser, namespace, values, option_string=None):
        items = getattr(namespace, "items", None) or []
        items.append((self.dest, values))
        namespace.items = items


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="mkfv.py", description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, type=Path, help="the volume file to write")
    parser.add_argument("--name", type=guid.argument, default=guid.parse(DEFAULT_VOLUME_NAME),
                        help=f"the volume's name GUID (default {DEFAULT_VOLUME_NAME})")
    parser.add_argument("--block-size", type=lambda text: int(text, 0), default=0x1000,
                        help="block size of the block map (default 0x1000)")
    parser.add_argument("--size", type=lambda text: int(text, 0),
                        help="total volume size, a multiple of the block size (default: just enough)")
    parser.add_argument("--driver", nargs=3, metavar=("GUID", "NAME", "PE"), action=Ordered,
                        help="a DXE driver file: its name GUID, user-interface name and PE32+ image")
    parser.add_argument("--freeform", nargs=2, metavar=("GUID", "FILE"), action=Ordered,
                        help="a freeform section with this subtype GUID, added to the driver before it")
    parser.add_argument("--raw", nargs=1, metavar="FILE", action=Ordered,
                        help="a raw section, added to the driver before it")
    parser.add_argument("--file", nargs=2, metavar=("GUID", "FILE"), action=Ordered,
                        help="a FREEFORM file of its own holding FILE as one raw section")
    parser.set_defaults(items=[])
    args = parser.parse_args(argv)
    previous = None
    for kind, _ in args.items:
        # A section goes to the driver just before it; after a --file there is none.
        if kind in ("freeform", "raw") and previous not in ("driver", "freeform", "raw"):
            parser.error(f"--{kind} must follow a --driver")
        previous = kind
    if not any(kind == "driver" for kind, _ in args.items):
        parser.error("give at least one --driver")
    if args.block_size <= 0 or args.block_size % FILE_ALIGNMENT:
        parser.error("the block size must be a positive multiple of 8")
    return args


def read(path):
    try:
        return Path(path).read_bytes()
    except OSError as error:
        raise VolumeError(f"{path}: {error.strerror}")


def build_files(items):
    """Turns the ordered options into encoded files."""
    drivers, files = [], []
    for kind, values in items:
        if kind == "file":
            name, path = values
            files.append(ffs_file(guid.parse(name), FILETYPE_FREEFORM, file_data([raw_section(read(path))])))
        elif kind == "driver":
            name, ui_name, pe_path = values
            image = read(pe_path)
            check_pe(image, pe_path)
            drivers.append([guid.parse(name), ui_name, image, []])
        elif kind == "freeform":
            subtype, path = values
            drivers[-1][3].append(freeform_section(guid.parse(subtype), read(path)))
        else:
            drivers[-1][3].append(raw_section(read(values[0])))
    return [driver_file(*driver) for driver in drivers] + files


def main(argv):
    args = parse_arguments(argv)
    try:
        data = volume(build_files(args.items), args.name, args.block_size, args.size)
    except (VolumeError, ValueError) as error:
        print(f"mkfv.py: {error}", file=sys.stderr)
        return 1
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
