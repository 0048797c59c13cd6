"""The widgets in OVMF: every widget class in its looks on the dark panel, painted by the
toolkit (tests/qemu/probes/widgets). Judged from its debug lines and its screenshot, which is
kept in the test's results and in build/qemu-results/widget-gallery.png for looking at."""

import shutil

from qemu import launcher
from qemu.screen import colour_count

GALLERY = launcher.FIRMWARE / "tests" / "qemu" / "probes" / "widgets" / "widgets.efi"
GROUND = (0x10, 0x14, 0x18)
PANEL = (0x1B, 0x21, 0x27)
TEXT = (0xF2, 0xF5, 0xF7)
ACCENT = (0x1C, 0xEC, 0xFE)
FIELD = (0x26, 0x2E, 0x36)
BAR = (0xF0, 0x80, 0x40)


def test_widget_gallery(boot, tmp_path):
    machine = boot(kernel=GALLERY)
    machine.wait_for_log(r"widget gallery: running on 1024x768", 150)
    machine.wait_for_log(r"widget gallery: ready, (\d+) frames", 60)
    shot = tmp_path / "gallery.png"
    image = machine.screenshot(shot).convert("RGB")
    kept = launcher.ROOT / "build" / "qemu-results" / "widget-gallery.png"
    kept.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy(shot, kept)
    assert image.size == (1024, 768)
    assert colour_count(image, GROUND) > 10000
    assert colour_count(image, PANEL) > 300000
    # Text of the captions and controls, the accent of the focused looks and the separator,
    # the fields' fill, and the progress bar's level.
    assert colour_count(image, TEXT, tolerance=6) > 3000
    assert colour_count(image, ACCENT, tolerance=4) > 912 * 4 + 500
    assert colour_count(image, FIELD) > 5000
    assert colour_count(image, BAR) > 100 * 10
