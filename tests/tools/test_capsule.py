"""The update image writer: its capsule fields, identity and CRC-32, where the running firmware
finds its identity in flash, and the flash driver behind xz's LZMA data in a nested volume."""

import lzma
import struct
import zlib

import pytest

import capsule
import mkfv
from test_mkfv import fake_pe

DRIVER_NAME = "5C2A7E31-0D84-4B6F-9A13-E7F05B28C4D6"


def built(version="4100", model="QX570 Aurora"):
    setup_volume = mkfv.volume([mkfv.driver_file(mkfv.guid.parse(DRIVER_NAME), "Setup", fake_pe(0x800), [])],
                               mkfv.guid.parse(mkfv.DEFAULT_VOLUME_NAME))
    driver = fake_pe(0x1200)
    return setup_volume, driver, capsule.build(setup_volume, driver, model, version, "01/02/2027")


def sections(data):
    at = 0
    while at + 4 <= len(data):
        size = int.from_bytes(data[at:at + 3], "little")
        yield data[at + 3], data[at + 4:at + size]
        at = mkfv.align(at + size, 4)


def test_header_names_the_contents_and_the_identity_lies_where_the_board_reads_it():
    setup_volume, _, image = built()
    guid, header_size, _, image_size, offset = struct.unpack_from("<16sIIIH", image, 0)
    assert (guid, header_size, image_size, offset) == (capsule.FIRMWARE_CAPSULE, 4096, len(image), 4096)
    magic, model, major, minor, date, length, crc = struct.unpack_from("<8s32s8s8s16sII", image, 32)
    contents = image[4096:]
    assert (magic, model.rstrip(b"\0"), major.rstrip(b"\0"), minor.rstrip(b"\0")) == \
        (b"QIVFWID1", b"QX570 Aurora", b"41", b"00")
    assert date.rstrip(b"\0") == b"01/02/2027"
    assert (length, crc) == (len(contents), zlib.crc32(contents))
    assert contents[:len(setup_volume)] == setup_volume
    update_volume = mkfv.align(len(setup_volume), 4096)
    identity = contents[update_volume + capsule.IDENTITY_IN_UPDATE_VOLUME:][:80]
    # The copy in flash names the firmware; its length and CRC fields stay zero.
    assert identity == image[32:32 + 72] + bytes(8)


def test_the_flash_driver_lies_behind_xz_lzma_data_in_a_nested_volume():
    setup_volume, driver, image = built()
    update_volume = 4096 + mkfv.align(len(setup_volume), 4096)
    nested = update_volume + 224
    assert image[nested:nested + 16] == capsule.NESTED_VOLUME_FILE and image[nested + 18] == 0x0B
    size = int.from_bytes(image[nested + 20:nested + 23], "little")
    [(kind, body)] = list(sections(image[nested + 24:nested + size]))
    assert kind == 0x01 and body[4] == capsule.COMPRESSION_LZMA
    packed = body[5:]
    decoded_size = struct.unpack_from("<Q", packed, 5)[0]
    decoded = lzma.decompress(packed[:5] + b"\xff" * 8 + packed[13:], format=lzma.FORMAT_ALONE)
    assert len(decoded) == decoded_size == struct.unpack_from("<I", body, 0)[0]
    [(kind, inner)] = list(sections(decoded))
    assert kind == 0x17 and inner[40:44] == b"_FVH"
    assert capsule.FLASH_DRIVER_FILE in inner and driver in inner


@pytest.mark.parametrize("version, model", [("41", "QX570 Aurora"), ("41a0", "QX570 Aurora"),
                                            ("4100", "M" * 40)])
def test_refuses_what_the_identity_cannot_hold(version, model):
    with pytest.raises(capsule.CapsuleError):
        built(version, model)
