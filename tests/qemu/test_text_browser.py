"""The text browser over the board's forms inside OVMF. A test volume holds, in the setup
driver's place, a driver that starts the engine, loads the board's forms and values as setup
does and browses them with the text browser on the text console. After every key it prints
the console's rows (text, and each cell's background colour) to the debug port; the test reads
them there and keeps screenshots beside the results."""

import re

from board_setup import offset
from qemu import launcher, varstore

VOLUME = launcher.FIRMWARE / "tests" / "qemu" / "probes" / "textbrowser" / "textbrowser.fv"
SETUP_GUID = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"
SATA_MODE = offset("sataMode")  # the byte of "SATA Mode" in Setup
FOCUSED = 0x7F  # white on grey: the focused line of the controls area
POSITION = r"textbrowser: page (\d+) control (\d+) of (\d+)\n"


class Screen:
    """One dump of the console: rows of text and rows of background colours."""

    def __init__(self, log, page):
        self.rows = {int(n): text for n, text in re.findall(r"textbrowser: screen (\d\d) \|(.*)\|\n", log)}
        self.colours = {int(n): text for n, text in re.findall(r"textbrowser: colour (\d\d) \|(.*)\|\n", log)}
        self.page = page

    def text(self):
        return "\n".join(self.rows[n] for n in sorted(self.rows))

    def find(self, words):
        """(column, row) of the first place that shows `words`."""
        for n in sorted(self.rows):
            column = self.rows[n].find(words)
            if column >= 0:
                return column, n
        raise AssertionError(f"{words!r} is not on the screen:\n{self.text()}")

    def value(self, prompt):
        """The bracketed value on the line of a question."""
        column, row = self.find(prompt)
        match = re.search(r"\[([^\]]*)\]", self.rows[row][column:])
        assert match, self.rows[row]
        return match.group(1)

    def attribute(self, column, row):
        return int(self.colours[row][2 * column:2 * column + 2], 16)

    def tab_colour(self, title):
        """The attribute of a tab's title on the strip of page tabs."""
        column = self.rows[1].find(title)
        assert column >= 0, self.rows[1]
        return self.attribute(column, 1)

    def focused(self, words):
        """Whether the line that shows `words` is drawn as the focused one."""
        column, row = self.find(words)
        return self.attribute(column, row) == FOCUSED


def shown(machine, mark):
    """The screen that the browser printed after `mark`, once its position line follows it."""
    match = machine.wait_for_log(POSITION, 60, after=mark)
    log = machine.log_text()[mark:match.end()]
    return Screen(log[log.rfind("textbrowser: screen 00"):], int(match.group(1)))


def key(machine, name):
    mark = machine.log_mark()
    machine.press(name, changes=False)
    return shown(machine, mark)


def keep(machine, name):
    machine.screenshot(machine.config.state / f"{name}.png")


def test_the_text_browser_browses_the_board_forms(boot, tmp_path):
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=VOLUME)
    machine.wait_for_log(r"textbrowser: forms and values loaded: done", 150)
    assert "textbrowser: grid 100x31" in machine.log_text()
    screen = shown(machine, 0)
    keep(machine, "first_tab")
    tabs = screen.rows[1]
    for title in ("My Favorites", "Main", "Advanced", "Boot", "Exit"):
        assert title in tabs, tabs
    first = screen.page
    # The bottom line carries the firmware's version and build year.
    assert "Version 2.17.1246 (2018)" in screen.text()
    # The current tab stands out from the others.
    assert screen.tab_colour("My Favorites") != screen.tab_colour("Main")

    # Right moves to the next tab, which now stands out; Left comes back.
    while "CPU Configuration" not in screen.text():
        page = screen.page
        screen = key(machine, "Right")
        assert screen.page != page, "Right leaves the tab"
    keep(machine, "advanced")
    advanced = screen.page
    assert screen.tab_colour("Advanced") != screen.tab_colour("Main")
    assert "> CPU Configuration" in screen.text()
    back = key(machine, "Left")
    assert back.page != advanced
    screen = key(machine, "Right")
    assert screen.page == advanced

    # Down to the submenu line of the onboard devices and Enter opens its page.
    while not screen.focused("Onboard Devices"):
        screen = key(machine, "Down")
    assert "Controllers on the board." in screen.text(), "the help follows the focus"
    screen = key(machine, "Enter")
    keep(machine, "onboard")
    onboard = screen.page
    assert onboard != advanced
    assert screen.value("SATA Mode") == "AHCI"
    # The values come from the board's variable: the checkboxes show its first-boot bytes.
    assert screen.value("Legacy USB Support") == "Enabled" and screen.value("SATA Hot Plug") == "Disabled"
    # A sub-page shows only its own tab.
    assert "Boot" not in screen.rows[1] and "Advanced" in screen.rows[1]

    # Enter opens the one-of's list; Down and Enter pick RAID.
    machine.press("Enter")
    keep(machine, "sata_list")
    machine.press("Down")
    mark = machine.log_mark()
    machine.press("Enter")
    screen = shown(machine, mark)
    keep(machine, "sata_raid")
    assert screen.page == onboard
    assert screen.value("SATA Mode") == "RAID"

    # Esc goes back to the page the submenu was on, with the submenu still focused.
    screen = key(machine, "Escape")
    assert screen.page == advanced, screen.text()
    assert screen.focused("Onboard Devices")

    # Back on the sub-page the choice is still there: it lives in the browser's values, and
    # nothing wrote it to the variable, since nothing saved.
    screen = key(machine, "Enter")
    assert screen.page == onboard and screen.value("SATA Mode") == "RAID"
    keep(machine, "onboard_again")
    assert first != advanced
    assert "X64 Exception Type" not in machine.log_text("serial")

    vars_fd = machine.config.vars
    machine.stop()
    setup = varstore.VarStore(vars_fd).get("Setup", SETUP_GUID)
    assert setup is not None and setup.data[SATA_MODE] == 0, "a change that was not saved is not stored"
