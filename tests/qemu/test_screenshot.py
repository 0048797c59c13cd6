"""F12 in setup: the screen, as it was, written to a USB stick as a bitmap that an outside
image library opens; without a stick the capture fails with a message."""

import re

from PIL import Image, ImageChops, ImageStat

from qemu import launcher
from test_advanced_mode import WAIT_STARTED, frame_shown


SCREENS = launcher.ROOT / "build" / "qemu-results" / "screens"


def keep(image, name):
    """Keeps a screen of the test for a person to look at."""
    SCREENS.mkdir(parents=True, exist_ok=True)
    image.save(SCREENS / f"{name}.png")


def open_advanced_mode(machine):
    machine.wait_for_log(WAIT_STARTED, 150)
    machine.press("Delete", changes=False)
    return machine.wait_for_screen(frame_shown, 180, "Advanced Mode's frame")


def test_f12_without_a_stick_says_the_capture_failed(machine):
    before = open_advanced_mode(machine)
    mark = machine.log_mark()
    machine.press("F12", changes=False)
    machine.wait_for_log(r"screenshot: no USB drive", 30, after=mark)
    shot = machine.wait_for_change(before, 30, "the failure message")
    keep(shot, "screenshot_failed")
    assert "screenshot: " not in machine.log_text()[mark:].replace("screenshot: no USB drive", "")


def test_f12_writes_the_screen_to_the_stick(boot, tmp_path):
    stick = tmp_path / "stick"
    stick.mkdir()
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", usb=stick)
    open_advanced_mode(machine)
    screen = machine.screenshot().convert("RGB")
    mark = machine.log_mark()
    machine.press("F12", changes=False)
    # The drive choice opens over the middle of the screen, where nothing changes by itself
    # (the readings and the clock do): Enter must wait for it.
    middle = (384, 320, 640, 448)
    before = screen.crop(middle)
    machine.wait_for_screen(lambda image: ImageChops.difference(before, image.convert("RGB").crop(middle)).getbbox()
                            is not None, 20, "the drive choice")
    keep(machine.screenshot(), "screenshot_drive_choice")
    machine.press("Enter", changes=False)
    saved = machine.wait_for_log(r"screenshot: (\d+) x (\d+) on USB drive 0 (\w+)", 60, after=mark)
    assert saved.group(3) == "saved"
    keep(machine.screenshot(), "screenshot_saved")
    machine.stop()
    pictures = sorted(stick.glob("*.BMP")) + sorted(stick.glob("*.bmp"))
    assert len(pictures) == 1, list(stick.iterdir())
    assert re.fullmatch(r"\d{12}\.BMP", pictures[0].name), pictures[0].name
    picture = Image.open(pictures[0])
    assert picture.format == "BMP"
    assert picture.size == (int(saved.group(1)), int(saved.group(2)))
    picture = picture.convert("RGB").resize(screen.size)
    difference = ImageStat.Stat(ImageChops.difference(picture, screen).convert("L")).mean[0]
    assert difference < 2.0, f"the bitmap differs from the screen by {difference:.2f} on average"


def test_escape_leaves_the_drive_choice_without_writing(boot, tmp_path):
    stick = tmp_path / "stick"
    stick.mkdir()
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", usb=stick)
    page = open_advanced_mode(machine).convert("RGB")
    mark = machine.log_mark()
    machine.press("F12")
    choice = machine.screenshot()
    # A second F12 over the drive choice takes no capture of it.
    machine.press("F12", changes=False)
    machine.press("Escape", changes=False)
    machine.wait_for_change(choice, 20, "the page again")
    back = machine.wait_for_screen(lambda shot: mean_difference(shot.convert("RGB"), page) < 2.0, 20, "the page as it was")
    keep(back, "screenshot_escaped")
    assert "screenshot:" not in machine.log_text()[mark:]
    machine.stop()
    assert not list(stick.glob("*.BMP"))


def mean_difference(a, b):
    return ImageStat.Stat(ImageChops.difference(a, b.resize(a.size)).convert("L")).mean[0]
