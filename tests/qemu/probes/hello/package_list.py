#!/usr/bin/python3
"""Writes the smallest valid HII package list: its header and the end package.

    package_list.py OUTPUT.bin
"""

import struct
import sys
import uuid

# The probe looks for this GUID in the list the loader hands back.
GUID = uuid.UUID("6b1d0f3e-8a52-4c1e-9d57-3f0e2a4c7b19")
END_PACKAGE = struct.pack("<I", (0xDF << 24) | 4)


def package_list():
    return GUID.bytes_le + struct.pack("<I", 20 + len(END_PACKAGE)) + END_PACKAGE


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as output:
        output.write(package_list())
