"""The date and time editor in QEMU: the clock of Advanced Mode opens it, a click on a field
brings up the board's on-screen keyboard, the digits clicked on it arrive in the field, and
Save sets the real-time clock."""

import time

from qemu.machine import WaitTimeout
from test_advanced_mode import near
from test_main_road import enter_setup
from test_screenshot import keep

CLOCK = (100, 30)
# The editor, centred: the year field, and Save.
YEAR_FIELD = (616, 344)
SAVE = (568, 540)
# A plain point of the year field's face, and the colour of a field at rest.
YEAR_FACE = (650, 332)
RAISED = (0x23, 0x2A, 0x31)
# The board's keyboard window at (368, 608): keys of 48 x 40 with gaps of 4, six in a row.
KEYS = "1234567890\b\r"
KEY = (0x2C, 0x36, 0x40)


def tap(machine, x, y):
    """A press held long enough for a keyboard that polls the pointer to see it."""
    machine.qmp.move_pointer(x, y, (1024, 768))
    machine.qmp.button("left", True)
    time.sleep(0.3)
    machine.qmp.button("left", False)
    time.sleep(0.6)


def key_position(key):
    index = KEYS.index(key)
    return 368 + 4 + (index % 6) * 52 + 24, 608 + 4 + (index // 6) * 44 + 20


def key_corner(key):
    """A point of the key's face beside its glyph."""
    x, y = key_position(key)
    return x - 18, y - 14


def test_digits_from_the_screen_keyboard_set_the_clock(machine):
    # The clock of Advanced Mode opens the editor; setup starts on the dashboard.
    mark = enter_setup(machine)
    machine.click(*CLOCK)
    machine.wait_for_log(r"datetime: editor opened at \d{4}-", 30, after=mark)
    # The year field is drawn, so a click lands on it.
    machine.wait_for_screen(lambda shot: near(shot.convert("RGB").getpixel(YEAR_FACE), RAISED), 30, "the editor")
    keyboard = None
    for _ in range(3):
        machine.click(*YEAR_FIELD)
        try:
            keyboard = machine.wait_for_screen(lambda shot: near(shot.convert("RGB").getpixel(key_corner("5")), KEY), 8,
                                               "the on-screen keyboard")
            break
        except WaitTimeout:
            continue
    assert keyboard is not None, "a click on the year field brings up the on-screen keyboard"
    keep(keyboard, "date_editor_keyboard")
    for key in "\b\b\b\b2031\r":
        tap(machine, *key_position(key))
    machine.wait_for_log(r"datetime: typing stops the clock", 20, after=mark)
    machine.wait_for_log(r"datetime: editing 2031-", 20, after=mark)
    keep(machine.screenshot(), "date_editor_typed")
    machine.click(*SAVE)
    machine.wait_for_log(r"datetime: clock now reads 2031-", 20, after=mark)
