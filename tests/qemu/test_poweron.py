"""The power-on flow in OVMF: the board's boot phase runs it, the text POST screen shows the
setup prompt through the configured time-out, and the setup keys end the wait."""

import re

from qemu import screen

WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"


def lit_pixel_rows(image):
    """The pixel rows that hold anything but black."""
    gray = image.convert("L")
    width, height = gray.size
    return [y for y in range(height) if gray.crop((0, y, width, y + 1)).getextrema()[1] > 64]


def one_text_line(image):
    rows = lit_pixel_rows(image)
    return bool(rows) and rows[-1] - rows[0] < 19


def test_the_prompt_shows_while_the_flow_waits(machine):
    machine.wait_for_log(re.escape("setup: power-on flow installed"), 150)
    machine.wait_for_log(WAIT_STARTED, 60)
    # The board's forms default to a wait of 5 s.
    assert re.search(WAIT_STARTED, machine.log_text()).group(1) == "50"
    # The platform's logo is gone; one line of text is left: the prompt.
    shot = machine.wait_for_screen(lambda image: screen.guest_drew(image) and one_text_line(image), 4,
                                   "the prompt alone on the screen")
    shot.save(machine.config.state / "poweron.png")
    assert "power-on wait over" not in machine.log_text(), "the prompt stays for the whole wait"
    machine.wait_for_log(r"setup: power-on wait over; setup 0, boot flow 0x0", 15)


def test_delete_ends_the_wait_and_asks_for_setup(machine):
    machine.wait_for_log(WAIT_STARTED, 150)
    machine.press("Delete", changes=False)
    machine.wait_for_log(r"setup: power-on wait over; setup 1, boot flow 0x0", 4)
