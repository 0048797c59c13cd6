"""GUIDs as the tools write them: text as 8-4-4-4-12 hex digits, bytes in the UEFI layout
(the first three fields little-endian, the last eight bytes as written)."""

import re
import uuid

_FORM = re.compile(r"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$")


def parse(text):
    """Returns the 16 bytes of a GUID written as XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX."""
    if not _FORM.match(text):
        raise ValueError(f"not a GUID: {text!r} (expected XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX)")
    return uuid.UUID(text).bytes_le


def format(data):
    """The 8-4-4-4-12 text of 16 GUID bytes, upper case."""
    return str(uuid.UUID(bytes_le=bytes(data))).upper()


def argument(text):
    """An argparse type: a GUID's bytes, with argparse's own error on bad input."""
    import argparse
    try:
        return parse(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error))
