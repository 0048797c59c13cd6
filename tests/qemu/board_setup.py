"""Where the board's settings sit in its "Setup" variable, read from the board's form
description, so that a test names a setting and not its byte."""

from pathlib import Path

from forms.description import read_description

_FIELDS = read_description(Path(__file__).resolve().parents[2] / "board/forms/board.forms").variables["Setup"].fields


def offset(name):
    """The first byte of the field `name` of "Setup"."""
    return _FIELDS[name].offset
