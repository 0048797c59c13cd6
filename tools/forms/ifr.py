"""UEFI IFR opcodes and HII packages, as the UEFI specification lays them out (little-endian,
packed). Only what the form descriptions use."""

import struct
import uuid

FORM = 0x01
SUBTITLE = 0x02
TEXT = 0x03
ONE_OF = 0x05
CHECKBOX = 0x06
NUMERIC = 0x07
PASSWORD = 0x08
ONE_OF_OPTION = 0x09
SUPPRESS_IF = 0x0A
ACTION = 0x0C
FORM_SET = 0x0E
REF = 0x0F
NO_SUBMIT_IF = 0x10
EQ_ID_VAL = 0x12
AND = 0x15
OR = 0x16
NOT = 0x17
GRAY_OUT_IF = 0x19
DATE = 0x1A
TIME = 0x1B
STRING = 0x1C
VARSTORE = 0x24
VARSTORE_EFI = 0x26
END = 0x29
EQUAL = 0x2F
BITWISE_AND = 0x35
ADD = 0x3A
MODULO = 0x3E
QUESTION_REF1 = 0x40
UINT64 = 0x45
TRUE = 0x46
FALSE = 0x47
DEFAULT = 0x5B
DEFAULTSTORE = 0x5C
GUID = 0x5F

SCOPE = 0x80
MAX_OPCODE_LENGTH = 0x7F

# Question flags.
FLAG_READ_ONLY = 0x01
FLAG_CALLBACK = 0x04
FLAG_RESET_REQUIRED = 0x10

# Numeric and one-of flags: storage size in bits 0-1, display in bits 4-5.
NUMERIC_SIZE = {1: 0, 2: 1, 4: 2, 8: 3}
DISPLAY_INT_DEC = 0x00
DISPLAY_UINT_DEC = 0x10
DISPLAY_UINT_HEX = 0x20

OPTION_DEFAULT = 0x10
OPTION_DEFAULT_MFG = 0x20
CHECKBOX_DEFAULT = 0x01
CHECKBOX_DEFAULT_MFG = 0x02
DATE_STORAGE_TIME = 0x10

# Value types of options and defaults by width.
VALUE_TYPE = {1: 0, 2: 1, 4: 2, 8: 3}

DEFAULT_STANDARD = 0x0000
DEFAULT_MANUFACTURING = 0x0001

# Vendor GUID opcodes that hold no data: room inside a one-of for options its driver adds at
# run time, so that the forms package keeps its length (and every opcode after them their
# offsets) while the choices change. Browsers skip GUID opcodes they do not know.
ROOM_GUID = "5E3A1C07-9B2D-4F86-A1E4-7C0D52B9F613"
ROOM_OPCODE_MIN = 18
ONE_OF_OPTION_16_SIZE = 8


def room_opcodes(size):
    """GUID opcodes of `size` bytes in all (0, or at least one opcode's worth)."""
    assert size == 0 or size >= ROOM_OPCODE_MIN
    out = b""
    while size:
        length = size if size <= MAX_OPCODE_LENGTH else min(MAX_OPCODE_LENGTH, size - ROOM_OPCODE_MIN)
        out += bytes([GUID, length]) + uuid.UUID(ROOM_GUID).bytes_le + bytes(length - ROOM_OPCODE_MIN)
        size -= length
    return out


PLATFORM_SETUP_CLASS = "93039971-8545-4B04-B45E-32EB8326040E"

PACKAGE_FORMS = 0x02
PACKAGE_END = 0xDF


class Stream:
    """An opcode stream with the position of every opcode, counted from the start of the
    forms package (its 4-byte header included)."""

    def __init__(self):
        self.data = bytearray()
        self.count = 0

    def position(self):
        return 4 + len(self.data)

    def op(self, code, body=b"", scope=False):
        length = 2 + len(body)
        if length > MAX_OPCODE_LENGTH:
            raise ValueError(f"opcode 0x{code:02X} of {length} bytes exceeds {MAX_OPCODE_LENGTH}")
        at = self.position()
        self.data += bytes([code, length | (SCOPE if scope else 0)]) + body
        self.count += 1
        return at

    def end(self):
        return self.op(END)


def question_header(prompt, help_id, question_id, varstore_id, varstore_info, flags):
    return struct.pack("<HHHHHB", prompt, help_id, question_id, varstore_id, varstore_info, flags)


def numeric_body(flags, width, minimum, maximum, step):
    code = {1: "B", 2: "H", 4: "I", 8: "Q"}[width]
    return bytes([flags]) + struct.pack(f"<{code}{code}{code}", minimum, maximum, step)


def typed_value(width, value):
    return struct.pack({1: "<B", 2: "<H", 4: "<I", 8: "<Q"}[width], value & ((1 << 8 * width) - 1))


def forms_package(stream):
    return struct.pack("<I", (4 + len(stream.data)) | PACKAGE_FORMS << 24) + bytes(stream.data)


def package_list(list_guid, packages):
    body = b"".join(packages) + struct.pack("<I", 4 | PACKAGE_END << 24)
    return list_guid + struct.pack("<I", 20 + len(body)) + body
