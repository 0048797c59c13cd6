"""Variable-store images in the platform's NVAR record format, as "StdDefaults" and
"MfgDefaults" hold them: one record a variable, 8-bit names, GUIDs by index into a table at
the image's end (growing downwards), free space of 0xFF bytes between."""

import struct

SIGNATURE = b"NVAR"
HEADER_SIZE = 10
NO_NEXT = 0xFFFFFF
FLAG_ENTRY = 0x80
FLAG_ASCII_NAME = 0x02
MAX_RECORD_SIZE = 0xFFFE
GUID_SIZE = 16
# Free space after the last record: a walk that meets a size of 0xFFFF stops there.
FREE_SPACE = 16


class NvarError(Exception):
    pass


def record(name, guid_index, data):
    body = bytes([guid_index]) + name.encode("ascii") + b"\0" + data
    size = HEADER_SIZE + len(body)
    if size > MAX_RECORD_SIZE:
        raise NvarError(f"{name}: a record of {size} bytes exceeds {MAX_RECORD_SIZE}")
    return SIGNATURE + struct.pack("<H", size) + NO_NEXT.to_bytes(3, "little") + bytes([FLAG_ENTRY | FLAG_ASCII_NAME]) \
        + body


def image(variables):
    """variables: (name, 16 GUID bytes, data) in order."""
    guids, records = [], bytearray()
    for name, vendor, data in variables:
        if not name.isascii() or "\0" in name:
            raise NvarError(f"{name!r}: names are stored in 8-bit characters")
        if vendor not in guids:
            if len(guids) == 0x100:
                raise NvarError("more than 256 vendor GUIDs")
            guids.append(vendor)
        records += record(name, guids.index(vendor), data)
    table = b"".join(reversed(guids))
    return bytes(records) + b"\xff" * FREE_SPACE + table
