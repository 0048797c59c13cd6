"""The graphical setup session in OVMF: DEL at power-on opens setup in a 1024-wide mode, the
engine's tables and caches are built for it, and the main loop keeps the screen."""

import re

from qemu import screen

WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"


def test_delete_opens_the_graphical_setup(machine):
    machine.wait_for_log(WAIT_STARTED, 150)
    machine.press("Delete", changes=False)
    machine.wait_for_log(re.escape("setup: graphical setup on 1024x"), 60)
    machine.wait_for_log(r"setup: setup pages entered over (\d+) engine pages", 90)
    pages = int(re.search(r"over (\d+) engine pages", machine.log_text()).group(1))
    assert pages > 1, "the board's forms and OVMF's own are parsed into pages"
    # The setup screen is 1024 pixels wide, and the run goes on (no exit, no fault).
    shot = machine.wait_for_screen(lambda image: image.size[0] == 1024, 30, "a 1024-wide setup screen")
    shot.save(machine.config.state / "setup_session.png")
    # The main loop reads the pointer device: the cursor follows it.
    machine.move_pointer(100, 100)
    machine.wait_for_screen(lambda image: screen.differs(image, shot), 15, "the pointer moved")
    assert "graphical setup left" not in machine.log_text()
    assert "!!!! X64 Exception" not in machine.log_text(log="serial")
