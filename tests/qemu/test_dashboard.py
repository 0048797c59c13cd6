"""The easy-mode dashboard in OVMF: DEL opens it as setup's first screen, with the board's
line, memory, drives, voltages and fans; its readings and graph move; the boot priority list
shows only the entries that are not hidden, and one dragged to the top is saved in
"BootOrder" with the hidden entry kept in its place."""

import re
import struct

import pytest

from qemu import varstore

WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"
GROUND = (0x10, 0x14, 0x18)
PANEL = (0x1B, 0x21, 0x27)
RAISED = (0x23, 0x2A, 0x31)
ACCENT = (0x1C, 0xEC, 0xFE)
ACTIVE, HIDDEN = 0x1, 0x8
END = bytes([0x7F, 0xFF, 4, 0])


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def at(image, x, y):
    width, height = image.size
    return image.getpixel((x * width // 1024, y * height // 768))


def box(image, left, top, right, bottom):
    width, height = image.size
    return image.convert("RGB").crop((left * width // 1024, top * height // 768, right * width // 1024,
                                      bottom * height // 768))


def advanced_mode_shown(image):
    image = image.convert("RGB")
    return near(at(image, 772, 400), GROUND) and near(at(image, 1000, 700), PANEL) and near(at(image, 600, 4), PANEL)


def dashboard_shown(image):
    """The five panels on the ground, with the gap between the top and bottom rows."""
    image = image.convert("RGB")
    return (near(at(image, 344, 240), GROUND) and near(at(image, 680, 240), GROUND)
            and near(at(image, 500, 400), GROUND) and near(at(image, 24, 100), PANEL)
            and near(at(image, 1000, 380), PANEL) and near(at(image, 1000, 690), PANEL))


def text_in(image, left, top, right, bottom, threshold=200):
    """Light text on a panel: some pixels well above the panel's own brightness."""
    return box(image, left, top, right, bottom).convert("L").getextrema()[1] > threshold


def accent_pixels(image, left, top, right, bottom):
    return sum(1 for p in box(image, left, top, right, bottom).getdata() if near(p, ACCENT, 40))


def red_pixels(image):
    """The tuning panel's pixels in the colour of the optimal mode."""
    return sum(1 for p in box(image, 32, 520, 320, 620).getdata() if near(p, (0xFF, 0x00, 0x37), 40))


def press_at(machine, x, y):
    machine.press_at(x, y)


def load_option(attributes, description):
    # A file path on no disk: enough for a name and a class on the list.
    text = (description + "\0").encode("utf-16-le")
    name = ("\\none.efi\0").encode("utf-16-le")
    path = bytes([4, 4]) + struct.pack("<H", 4 + len(name)) + name + END
    return struct.pack("<IH", attributes, len(path)) + text + path


def order(*numbers):
    return struct.pack(f"<{len(numbers)}H", *numbers)


BOOT_VARIABLES = [
    ("Boot0001", varstore.GLOBAL_VARIABLE, load_option(ACTIVE, "One")),
    ("Boot0002", varstore.GLOBAL_VARIABLE, load_option(ACTIVE | HIDDEN, "Two")),
    ("Boot0003", varstore.GLOBAL_VARIABLE, load_option(ACTIVE, "Three")),
    ("Boot0004", varstore.GLOBAL_VARIABLE, load_option(ACTIVE, "Four")),
    ("BootOrder", varstore.GLOBAL_VARIABLE, order(1, 2, 3, 4)),
]


def open_dashboard(machine):
    machine.wait_for_log(WAIT_STARTED, 150)
    machine.press("Delete", changes=False)
    machine.wait_for_log(r"setup: dashboard shown, (\d+) boot entries", 120)
    return machine.wait_for_screen(dashboard_shown, 60, "the dashboard")


@pytest.mark.deadline(300)
def test_delete_opens_the_dashboard_and_its_readings_move(machine):
    shot = open_dashboard(machine)
    shot.save(machine.config.state / "dashboard.png")
    # The board's line in the top bar, information, memory, drives, voltages and fans.
    for left, top, right, bottom, what in [(40, 16, 400, 48, "the board's line"),
                                          (32, 128, 320, 200, "the information lines"),
                                          (360, 126, 664, 214, "the memory slots"),
                                          (360, 254, 664, 388, "the drive lines"),
                                          (232, 296, 320, 352, "the voltage and temperature"),
                                          (856, 124, 992, 216, "the fan speeds")]:
        assert text_in(shot, left, top, right, bottom), what
    # The CPU fan's curve in the accent, and the temperature history filled under its line.
    assert accent_pixels(shot, 720, 256, 976, 384) > 100, "the mini fan chart"
    assert len(set(box(shot, 32, 236, 320, 284).getdata())) > 2, "the temperature graph"
    # Within a few seconds the readings and the fans' icons have moved on.
    readings = box(shot, 704, 124, 992, 216).tobytes()
    machine.wait_for_screen(lambda image: box(image, 704, 124, 992, 216).tobytes() != readings, 30,
                            "the fan readings to move")
    # The selector's next arrow steps Normal to "Pexu Optimal": its name, dial and mark are red.
    shot = machine.screenshot()
    assert red_pixels(shot) == 0
    press_at(machine, 300 * shot.width // 1024, 580 * shot.height // 768)
    shot = machine.wait_for_screen(lambda image: red_pixels(image) > 200, 10, "the next mode")
    shot.save(machine.config.state / "dashboard_optimal.png")
    # The memory profile's drop-down lists the board's two profiles over "Disabled".
    press_at(machine, 176 * shot.width // 1024, 672 * shot.height // 768)
    # The list opens over the bottom bar, whose ground between its first two buttons it covers.
    assert not near(at(shot.convert("RGB"), 250, 702), RAISED, 3)
    opened = machine.wait_for_screen(lambda image: near(at(image.convert("RGB"), 250, 702), RAISED, 3), 10,
                                     "the profile list")
    opened.save(machine.config.state / "dashboard_profiles.png")
    machine.press("Escape")
    # "Switch all" lays the boot panel over the tuning panel's place, and back.
    press_at(machine, 900 * shot.width // 1024, 428 * shot.height // 768)
    wide = machine.wait_for_screen(lambda image: near(at(image.convert("RGB"), 344, 560), PANEL), 10,
                                   "the enlarged boot panel")
    wide.save(machine.config.state / "dashboard_switch_all.png")
    assert red_pixels(wide) == 0, "the tuning panel is hidden"
    press_at(machine, 900 * shot.width // 1024, 428 * shot.height // 768)
    machine.wait_for_screen(lambda image: near(at(image.convert("RGB"), 344, 560), GROUND) and red_pixels(image) > 200,
                            10, "the boot panel back in its place")
    # F7 leaves for Advanced Mode; its footer's mode button comes back.
    machine.press("F7")
    advanced = machine.wait_for_screen(advanced_mode_shown, 30, "Advanced Mode")
    mark = machine.log_mark()
    press_at(machine, 730 * advanced.width // 1024, 744 * advanced.height // 768)
    machine.wait_for_log(r"setup: dashboard shown", 30, after=mark)
    machine.wait_for_screen(dashboard_shown, 30, "the dashboard again")
    # F8 opens the boot menu over the dashboard; with no bootable device it says so in a
    # one-button notice (tests/qemu/test_boot_page.py closes it).
    mark = machine.log_mark()
    machine.press("F8", changes=False)
    machine.wait_for_log(r"setup: message \d+/\d+, type 1", 20, after=mark)
    menu = machine.wait_for_screen(lambda image: not dashboard_shown(image), 20, "the boot menu's notice")
    menu.save(machine.config.state / "dashboard_boot_menu.png")
    assert not re.search(r"fault|exception", machine.log_text("serial"), re.I)


WARNING = (0xFF, 0x10, 0x10)
TEST_DEVICES_GUID = "5B1E7C40-2A9D-4F63-8C17-3E90A24D6B21"


@pytest.mark.deadline(300)
def test_an_out_of_range_voltage_takes_the_warning_colour(boot):
    from qemu import launcher
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                   variables=[("BoardCoreOvervolt", TEST_DEVICES_GUID, bytes([1]))])
    shot = open_dashboard(machine)
    shot.save(machine.config.state / "dashboard_overvolt.png")
    voltage = [p for p in box(shot, 232, 296, 320, 320).getdata() if near(p, WARNING, 40)]
    temperature = [p for p in box(shot, 232, 328, 320, 352).getdata() if near(p, WARNING, 40)]
    assert len(voltage) > 20 and not temperature, "only the voltage is in the warning colour"


@pytest.mark.deadline(300)
def test_a_dragged_boot_entry_is_saved_around_the_hidden_one(boot):
    from qemu import launcher
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                   variables=BOOT_VARIABLES)
    shot = open_dashboard(machine)
    assert re.search(r"setup: dashboard shown, 3 boot entries", machine.log_text()), "the hidden entry is left out"
    shot.save(machine.config.state / "dashboard_boot.png")
    # Drag the last of three 40-pixel entries (8 apart, from y 456) above the first.
    width, height = shot.size
    scale = lambda x, y: (x * width // 1024, y * height // 768)
    machine.drag([scale(600, y) for y in range(556, 440, -8)])
    shot = machine.wait_for_change(shot, 10, "the list after the drop")
    shot.save(machine.config.state / "dashboard_dropped.png")
    mark = machine.log_mark()
    # F10 opens the review, whose Ok has the focus.
    machine.press("F10")
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: graphical setup left, reset 1", 60, after=mark)
    machine.stop()
    saved = varstore.VarStore(machine.config.vars).get("BootOrder").data
    assert saved == order(4, 1, 3, 2), saved.hex()


@pytest.mark.deadline(300)
def test_the_clock_in_the_top_bar_ticks(machine):
    shot = open_dashboard(machine)
    clock = box(shot, 832, 8, 1008, 56)
    assert clock.convert("L").getextrema()[1] > 200, "the clock shows"
    # The time is shown to the minute: within 61 seconds it changes.
    machine.wait_for_screen(lambda image: box(image, 832, 8, 1008, 56).tobytes() != clock.tobytes(), 75,
                            "the clock's next minute")
    assert text_in(machine.screenshot(), 688, 12, 824, 52), "the language button stands before it"
