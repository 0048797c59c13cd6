"""The fan tuning page in OVMF: F6 opens it over the dashboard; a preset programs the chip's
registers as the two-segment sequence worked out here by hand; Full Speed writes the fixed duty;
a manual point dragged up and applied raises the curve the fan is programmed with, and the
save stores it in "Aerix"."""

import re
import time

import pytest

from qemu import varstore
from test_dashboard import box, open_dashboard

FAN_SETTINGS_GUID = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"
# Button centres on the 1024 x 768 design.
PROFILE = {"Standard": (329, 593), "Silent": (412, 593), "Turbo": (497, 593), "Full Speed": (582, 593),
           "Manual": (667, 593)}
APPLY = (692, 676)
CHART = (325, 244)  # the chart's corner; a point's node stands at its x, y and is 21 square
CURVE = r"fan page: fan 14 takes profile {}, curve ((?:\d+/\d+ ?){{5}})"
REGISTERS = r"hwm: fan 1 registers ((?:[0-9a-f]{2} ){6})\| ((?:[0-9a-f]{2} ?){4})"


def scaled(machine, x, y):
    shot = machine.last_screen or machine.screenshot()
    return x * shot.width // 1024, y * shot.height // 768


def click(machine, x, y):
    machine.press_at(*scaled(machine, x, y))


def cdiv(a, b):
    """C's division: truncated towards zero."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def slope(rise, run):
    """Eighths of a duty unit per degree, modulo 256; a segment of no width is the steepest."""
    if run == 0:
        return 127
    thousandths = cdiv(rise * 1000, run)
    remainder = thousandths - 1000 * cdiv(thousandths, 1000)
    return ((cdiv(rise, run) << 3) | cdiv(remainder, 125)) & 0xFF


def applied(machine, profile, after):
    curve = machine.wait_for_log(CURVE.format(profile), 30, after=after)
    points = [tuple(int(v) for v in p.split("/")) for p in curve.group(1).split()]
    registers = machine.wait_for_log(REGISTERS, 10, after=after)
    bank0 = [int(v, 16) for v in registers.group(1).split()]
    bank2 = [int(v, 16) for v in registers.group(2).split()]  # 0x10, 0x11, 0x13, 0x15
    return points, bank0, bank2


def open_fan_page(machine):
    open_dashboard(machine)
    mark = machine.log_mark()
    machine.press("F6", changes=False)
    machine.wait_for_log(r"fan page: opened", 60, after=mark)
    # The title and the chart's ground with its grid are drawn.
    return machine.wait_for_screen(lambda shot: box(shot, 130, 100, 330, 124).convert("L").getextrema()[1] > 200
                                   and box(shot, 430, 300, 440, 310).convert("L").getextrema()[0] > 30, 60,
                                   "the fan page")


@pytest.mark.deadline(360)
def test_presets_program_the_chip_and_a_dragged_point_is_applied(machine):
    shot = open_fan_page(machine)
    shot.save(machine.config.state / "fan_page.png")
    # Turbo on the CPU fan: its PWM table's three-point preset, two segments ending at 255.
    mark = machine.log_mark()
    click(machine, *PROFILE["Turbo"])
    points, bank0, bank2 = applied(machine, 2, mark)
    (t1, d1), (t2, d2), (t3, _) = points[:3]
    s1 = slope(d2 - d1, t2 - t1)
    s2 = slope(255 - d2, t3 - t2)
    assert bank0 == [0x80, t1, t3, d1, s1 & 0x7F, 0], bank0
    assert bank2 == [t2, ((s2 - s1) & 0xFF) | 0x80, 0, 0], bank2
    machine.screenshot().save(machine.config.state / "fan_page_turbo.png")
    # Full Speed: the fixed duty.
    mark = machine.log_mark()
    click(machine, *PROFILE["Full Speed"])
    _, bank0, bank2 = applied(machine, 4, mark)
    assert (bank0[0], bank0[3], bank2[1], bank2[3]) == (0x80, 0xFF, 0, 0), (bank0, bank2)
    # Manual: the points show; the middle one dragged 60 pixels up and applied.
    mark = machine.log_mark()
    click(machine, *PROFILE["Manual"])
    before, _, _ = applied(machine, 3, mark)
    temperature, duty = before[2]
    percent = int(duty * 100 / 255 + 0.5)
    x = CHART[0] + temperature * 495 // 100 + 10
    y = CHART[1] + 246 - percent * 246 // 100 + 10
    machine.screenshot().save(machine.config.state / "fan_page_manual.png")
    machine.drag([scaled(machine, x, y - 5 * step) for step in range(0, 13)])
    time.sleep(0.5)
    machine.screenshot().save(machine.config.state / "fan_page_dragged.png")
    mark = machine.log_mark()
    click(machine, *APPLY)
    after, bank0, bank2 = applied(machine, 3, mark)
    assert after[2][1] > duty, (before, after)
    assert after[2][0] == temperature
    # The manual curve is programmed as its three middle points: Ta, Tc and Da in bank 0.
    assert (bank0[1], bank0[2], bank0[3]) == (after[1][0], after[3][0], after[1][1]), bank0
    assert bank2[0] == after[2][0]
    machine.screenshot().save(machine.config.state / "fan_page_applied.png")
    # Saved: "Aerix" holds the CPU fan's manual profile and the new third point in percent.
    machine.press("Escape", changes=False)
    time.sleep(1.0)
    mark = machine.log_mark()
    machine.press("F10")
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: graphical setup left, reset 1", 60, after=mark)
    machine.stop()
    aerix = varstore.VarStore(machine.config.vars).get("Aerix", FAN_SETTINGS_GUID).data
    assert aerix[1] == 3, aerix.hex()
    assert aerix[9] == int(after[2][1] * 100 / 255 + 0.5), aerix.hex()
    assert not re.search(r"fault|exception", machine.log_text("serial"), re.I)
