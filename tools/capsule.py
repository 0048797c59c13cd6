#!/usr/bin/python3
"""Writes a board update image (".CAP"): a capsule header that names the firmware (model,
version, date, length and CRC-32 of the flash contents), then the flash contents: the setup
volume, and at the next 4 KiB boundary the update volume. That volume holds the identity of
the firmware (read by the resident flash driver after the reset) and, in a firmware-volume
file, an LZMA-compressed volume with the image's own flash driver. The LZMA data comes from
xz, an outside compressor, so the decoder is checked against data it did not make.

  capsule.py --volume setup.fv --flash-driver flash_driver.efi --model "QX570 Aurora" \\
      --version 4100 --date 01/02/2027 --out Q4100.CAP
"""

import argparse
import struct
import subprocess
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import guid  # noqa: E402
import mkfv  # noqa: E402

FIRMWARE_CAPSULE = guid.parse("4A3CA68B-7723-48FB-803D-578CC1FEC44D")
FLASH_DRIVER_FILE = guid.parse("97AF1D95-203C-42DE-8D6B-D13EB7E5A55A")
IDENTITY_FILE = guid.parse("5B0E7F3A-2C64-4D8B-9E1F-7A3C5D2B6E10")
NESTED_VOLUME_FILE = guid.parse("5B0E7F3A-2C64-4D8B-9E1F-7A3C5D2B6E11")
UPDATE_VOLUME_NAME = guid.parse("5B0E7F3A-2C64-4D8B-9E1F-7A3C5D2B6E12")
DRIVER_VOLUME_NAME = guid.parse("5B0E7F3A-2C64-4D8B-9E1F-7A3C5D2B6E13")

HEADER_SIZE = 4096
IDENTITY_MAGIC = b"QIVFWID1"
# Where the flash driver's reader of the running firmware looks: behind the update volume's
# header and the pad file that carries its extended header, in the identity file's data.
IDENTITY_IN_UPDATE_VOLUME = 144
VOLUME_ALIGNMENT = 4096
FILETYPE_RAW = 0x01
FILETYPE_FIRMWARE_VOLUME_IMAGE = 0x0B
SECTION_COMPRESSION = 0x01
SECTION_FIRMWARE_VOLUME_IMAGE = 0x17
COMPRESSION_LZMA = 2


class CapsuleError(Exception):
    """Input that cannot become an update image."""


def text_field(value, size, what):
    data = value.encode("ascii")
    if len(data) >= size:
        raise CapsuleError(f"{what} {value!r} is longer than {size - 1} characters")
    return data + bytes(size - len(data))


def identity(model, version, date, length=0, crc=0):
    if len(version) != 4 or not version.isdigit():
        raise CapsuleError(f"version {version!r} is not four digits")
    return (IDENTITY_MAGIC + text_field(model, 32, "model") + text_field(version[:2], 8, "version")
            + text_field(version[2:], 8, "version") + text_field(date, 16, "date") + struct.pack("<II", length, crc))


def lzma(data):
    """The .lzma form that xz writes, with the decoded size in place of its unknown-size marker."""
    try:
        packed = subprocess.run(["xz", "--format=lzma", "--stdout"], input=data, stdout=subprocess.PIPE,
                                check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise CapsuleError(f"xz failed: {error}")
    return packed[:5] + struct.pack("<Q", len(data)) + packed[13:]


def driver_volume_file(flash_driver):
    inner = mkfv.volume([mkfv.driver_file(FLASH_DRIVER_FILE, "FlashDriver", flash_driver, [])], DRIVER_VOLUME_NAME)
    volume_section = mkfv.section(SECTION_FIRMWARE_VOLUME_IMAGE, inner)
    compressed = mkfv.section(SECTION_COMPRESSION,
                              struct.pack("<IB", len(volume_section), COMPRESSION_LZMA) + lzma(volume_section))
    return mkfv.ffs_file(NESTED_VOLUME_FILE, FILETYPE_FIRMWARE_VOLUME_IMAGE, compressed)


def build(setup_volume, flash_driver, model, version, date):
    mkfv.check_pe(flash_driver, "flash driver")
    if setup_volume[40:44] != mkfv.SIGNATURE:
        raise CapsuleError("the setup volume has no volume header")
    update_volume = mkfv.volume([mkfv.ffs_file(IDENTITY_FILE, FILETYPE_RAW, identity(model, version, date)),
                                 driver_volume_file(flash_driver)], UPDATE_VOLUME_NAME)
    assert update_volume[IDENTITY_IN_UPDATE_VOLUME:][:8] == IDENTITY_MAGIC
    padded = setup_volume + b"\xff" * (mkfv.align(len(setup_volume), VOLUME_ALIGNMENT) - len(setup_volume))
    contents = padded + update_volume
    header = bytearray(HEADER_SIZE)
    struct.pack_into("<16sIIIHH", header, 0, FIRMWARE_CAPSULE, HEADER_SIZE, 0, HEADER_SIZE + len(contents),
                     HEADER_SIZE, 0)
    header[32:32 + 80] = identity(model, version, date, len(contents), zlib.crc32(contents))
    return bytes(header) + contents


def parse_arguments(argv):
    parser = argparse.ArgumentParser(prog="capsule.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--volume", required=True, type=Path, help="the setup volume (setup.fv)")
    parser.add_argument("--flash-driver", required=True, type=Path, help="the flash driver's PE32+ image")
    parser.add_argument("--model", required=True, help="the board model the image is for")
    parser.add_argument("--version", required=True, help="four digits: two of the major and two of the minor version")
    parser.add_argument("--date", required=True, help="build date, MM/DD/YYYY")
    parser.add_argument("--out", required=True, type=Path, help="the .CAP file to write")
    return parser.parse_args(argv)


def main(argv):
    args = parse_arguments(argv)
    try:
        data = build(args.volume.read_bytes(), args.flash_driver.read_bytes(), args.model, args.version, args.date)
    except (CapsuleError, mkfv.VolumeError, OSError) as error:
        print(f"capsule.py: {error}", file=sys.stderr)
        return 1
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_bytes(data)
    print(f"{args.out}: {len(data)} bytes, {args.model} version {args.version}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
