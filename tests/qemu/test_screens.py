"""The screens as a person sees them: Advanced Mode on each tab with the monitor's live
readings, a message dialog, the change review, the tips and Advanced Mode on a 1024 x 600
screen. Each is judged by its colours where the look puts them, and kept in
build/qemu-results/screens/ for looking at."""

import shutil
import time

import pytest
from PIL import ImageChops

from qemu import launcher
from qemu.machine import WaitTimeout

WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"
GROUND = (0x10, 0x14, 0x18)
PANEL = (0x1B, 0x21, 0x27)
PANEL_RAISED = (0x23, 0x2A, 0x31)
TEST_DEVICES_GUID = "5B1E7C40-2A9D-4F63-8C17-3E90A24D6B21"
NV_BS_RT = 7
SCREENS = launcher.ROOT / "build" / "qemu-results" / "screens"
# The reference board's tabs, in the strip's order.
TABS = ["favorites", "main", "tuning", "advanced", "monitor", "boot", "tool", "exit"]


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def at(image, x, y):
    """The pixel at a place of the 1024 x 768 design, on a screen of any size."""
    width, height = image.size
    return image.convert("RGB").getpixel((x * width // 1024, y * height // 768))


def frame_shown(image):
    return (near(at(image, 4, 400), GROUND) and near(at(image, 1016, 400), GROUND)
            and near(at(image, 772, 400), GROUND) and near(at(image, 300, 760), PANEL))


def keep(machine, shot, name):
    path = machine.config.state / f"{name}.png"
    shot.save(path)
    SCREENS.mkdir(parents=True, exist_ok=True)
    shutil.copy(path, SCREENS / path.name)


def rows_differ(a, b):
    """Whether two screens show other rows: thousands of pixels of the form column differ, not
    the few of a focus ring or a hovered tab."""
    width, height = a.size
    box = tuple(v * (width if i % 2 == 0 else height) // (1024 if i % 2 == 0 else 768)
                for i, v in enumerate(FORM_COLUMN))
    diff = ImageChops.difference(a.convert("L").crop(box), b.convert("L").crop(box))
    return diff.point(lambda v: 255 if v > 40 else 0).histogram()[255] > 2000


def region(image, box):
    """A part of the 1024 x 768 design, on a screen of any size, as bytes."""
    width, height = image.size
    x0, y0, x1, y1 = box
    return image.convert("RGB").crop((x0 * width // 1024, y0 * height // 768,
                                      x1 * width // 1024, y1 * height // 768)).tobytes()


# Where the monitor shows its first reading (the CPU frequency) and its memory capacity.
FIRST_READING = (792, 188, 888, 214)
CAPACITY_READING = (792, 462, 888, 488)
# The rows of the form page, below the tab strip and above the help text.
FORM_COLUMN = (32, 130, 760, 590)


def settled(machine):
    """The screen once the form column keeps its rows between two looks (a ticking time row
    aside): a page that builds its rows draws them over several passes."""
    shots = [machine.screenshot()]

    def same_as_before():
        time.sleep(1)
        shots.append(machine.screenshot())
        return not rows_differ(shots[-1], shots[-2])

    machine.wait_for(same_as_before, 60, "the rows to settle")
    return shots[-1]


def show_tab(machine, index, shown):
    """Clicks the tab until its rows are settled on the screen and `shown(screen)` holds: a
    click that lands while a page is still building can be lost."""
    for _ in range(3):
        before = settled(machine)
        machine.click(16 + 8 + index * 92 + 44, 96)
        try:
            machine.wait_for_screen(lambda image: rows_differ(image, before), 15, f"tab {index + 1}'s rows")
        except WaitTimeout:
            continue
        shot = settled(machine)
        if shown(shot):
            return shot
    raise AssertionError(f"tab {index + 1} did not show its rows")


def tabs_shown(image):
    """Advanced Mode's tab strip: a tab at rest is the strip's raised band."""
    return frame_shown(image) and near(at(image, 600, 112), PANEL_RAISED)


def enter_advanced_mode(machine):
    """DEL opens setup on the easy-mode page when the board's settings ask for it; F7 leaves it
    for Advanced Mode."""
    machine.wait_for_log(WAIT_STARTED, 150)
    machine.press("Delete", changes=False)
    shot = machine.wait_for_screen(frame_shown, 180, "setup's first screen")
    if tabs_shown(shot):
        return shot
    machine.press("F7", changes=False)
    return machine.wait_for_screen(tabs_shown, 60, "Advanced Mode's tabs")


def reading_width(image, box):
    """How many columns of the box hold a bright text pixel, in pixels of the 768-line design
    (the text's size follows the screen's height)."""
    width, height = image.size
    x0, y0, x1, y1 = box
    part = image.convert("L").crop((x0 * width // 1024, y0 * height // 768, x1 * width // 1024, y1 * height // 768))
    columns = {x for x in range(part.width) for y in range(part.height) if part.getpixel((x, y)) > 160}
    return len(columns) * 768 // height


def wait_for_readings(machine):
    """The panel's readings ("3600 MHz", "1024 MB") in place of the narrow "N/A" the board gives
    for a reading it lacks: they are read when the panel is built, so the first frame has them."""
    return machine.wait_for_screen(
        lambda image: reading_width(image, FIRST_READING) > 35 and reading_width(image, CAPACITY_READING) > 35,
        60, "the monitor's readings")


def dialog_shown(box):
    """The dialog's title band and its panel, inside the box (x, y, width, height) it is
    centred in: the band's right end and the panel's lower left corner."""
    x, y, width, height = box
    return lambda image: (near(at(image, x + width - 24, y + 28), PANEL_RAISED)
                          and near(at(image, x + 12, y + height - 12), PANEL))


@pytest.mark.deadline(600)
def test_advanced_mode_tabs_readings_and_message(machine):
    enter_advanced_mode(machine)
    shot = wait_for_readings(machine)
    keep(machine, shot, "advanced-mode")
    # The start page is the second tab's: the first tab goes first, so every click changes the
    # rows, and every other tab shows other rows than the start page.
    start = shot
    for index, name in enumerate(TABS):
        keep(machine, show_tab(machine, index, lambda rows: name == "main" or rows_differ(rows, start)),
             f"tab-{index + 1}-{name}")
    show_tab(machine, 1, lambda rows: True)
    machine.press("F1")
    shot = machine.wait_for_screen(dialog_shown((232, 160, 560, 448)), 20, "the hot-key list")
    keep(machine, shot, "dialog-message")
    machine.press("Return")
    machine.wait_for_screen(frame_shown, 20, "Advanced Mode after the message")


@pytest.mark.deadline(300)
def test_change_review(machine):
    enter_advanced_mode(machine)
    wait_for_readings(machine)
    machine.press("F10")
    shot = machine.wait_for_screen(dialog_shown((192, 128, 640, 512)), 20, "the change review")
    keep(machine, shot, "dialog-review")


@pytest.mark.deadline(300)
def test_advanced_mode_on_a_600_line_screen(boot):
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                   variables=[("BoardFirmwareModes", TEST_DEVICES_GUID, b"\x01", NV_BS_RT)])
    enter_advanced_mode(machine)
    shot = wait_for_readings(machine)
    assert shot.size == (1024, 600)
    keep(machine, shot, "advanced-mode-1024x600")


@pytest.mark.deadline(300)
def test_tooltip_and_faq_note(machine):
    enter_advanced_mode(machine)
    first = wait_for_readings(machine)
    # The FAQ note stands over the page while the pointer is on its button.
    machine.move_pointer(900, 744)
    shot = machine.wait_for_screen(lambda image: near(at(image, 1000, 660), PANEL_RAISED), 20, "the FAQ note")
    keep(machine, shot, "faq-note")
    assert not near(at(first, 1000, 660), PANEL_RAISED)
    # A tool button's tip stands below the pointer in the raised panel's colour, never white.
    # The tip goes where the cursor stood when the pointer entered, so the pointer comes from
    # just below the Hot Keys button; so near the right edge the tip moves in from it.
    machine.move_pointer(950, 60)
    machine.move_pointer(950, 40)
    shot = machine.wait_for_screen(lambda image: near(at(image, 1005, 100), PANEL_RAISED), 20, "the Hot Keys tip")
    keep(machine, shot, "tooltip")
