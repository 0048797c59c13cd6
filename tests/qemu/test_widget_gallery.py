"""The widgets in OVMF: one screen of containers and controls in their looks, painted through
the compositor (tests/qemu/probes/gallery). Judged from its debug lines and its screenshot,
which is kept in build/qemu-results/gallery.png."""

import shutil

from qemu import launcher

GALLERY = launcher.FIRMWARE / "tests" / "qemu" / "probes" / "gallery" / "gallery.efi"
GROUND = (0x10, 0x14, 0x18)
PANEL = (0x1B, 0x21, 0x27)
TEXT = (0xF2, 0xF5, 0xF7)
ACCENT = (0x1C, 0xEC, 0xFE)
SECONDARY = (0x9A, 0xA7, 0xB2)


def count(image, colour, box=None, tolerance=0):
    region = image.crop(box) if box else image
    return sum(n for n, pixel in region.getcolors(1 << 20)
               if all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour)))


def test_gallery_of_widgets(boot, tmp_path):
    machine = boot(kernel=GALLERY)
    machine.wait_for_log(r"widget gallery: running on 1024x768", 150)
    machine.wait_for_log(r"widget gallery: ready", 60)
    image = machine.screenshot(tmp_path / "gallery.png").convert("RGB")
    kept = launcher.ROOT / "build" / "qemu-results"
    kept.mkdir(parents=True, exist_ok=True)
    shutil.copy(tmp_path / "gallery.png", kept / "gallery.png")
    assert image.size == (1024, 768)
    assert count(image, GROUND) > 20000
    assert count(image, PANEL) > 300000
    # Text in both panels: the rows and buttons on the left, the dialog's on the right.
    assert count(image, TEXT, (32, 32, 492, 736), tolerance=8) > 800
    assert count(image, TEXT, (524, 32, 992, 736), tolerance=8) > 400
    # The accent: the dialog's border.
    assert count(image, ACCENT, tolerance=8) > 2 * 420
    # The list's thumb: a white bar beside its rows.
    assert count(image, (0xFF, 0xFF, 0xFF), (440, 100, 470, 440)) > 3 * 50
