"""The power-on flow in OVMF: the board's boot phase runs it, the logo screen shows the setup
prompt through the configured time-out, and the setup keys end the wait."""

import re

from qemu import screen

WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"


PROMPT_GREY = (0x98, 0x98, 0x98)


def prompt_pixels(image):
    """Pixels of the setup prompt's grey in the band where the logo screen draws it."""
    width, height = image.size
    band = image.convert("RGB").crop((0, height - 100, width, height)).getdata()
    return sum(1 for p in band if all(abs(a - b) <= 40 for a, b in zip(p, PROMPT_GREY)))


def test_the_prompt_shows_while_the_flow_waits(machine):
    machine.wait_for_log(re.escape("setup: power-on flow installed"), 150)
    machine.wait_for_log(WAIT_STARTED, 60)
    # The board's forms default to a wait of 5 s.
    assert re.search(WAIT_STARTED, machine.log_text()).group(1) == "50"
    # The board's default is the native-resolution logo screen, with the prompt below it.
    shot = machine.wait_for_screen(lambda image: screen.guest_drew(image) and prompt_pixels(image) > 200, 4,
                                   "the prompt on the logo screen")
    shot.save(machine.config.state / "poweron.png")
    assert "power-on wait over" not in machine.log_text(), "the prompt stays for the whole wait"
    machine.wait_for_log(r"setup: power-on wait over; setup 0, boot flow 0x0", 15)


def test_delete_ends_the_wait_and_asks_for_setup(machine):
    machine.wait_for_log(WAIT_STARTED, 150)
    machine.press("Delete", changes=False)
    machine.wait_for_log(r"setup: power-on wait over; setup 1, boot flow 0x0", 4)
