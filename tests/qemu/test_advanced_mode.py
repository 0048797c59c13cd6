"""Advanced Mode in OVMF: DEL at power-on opens it with its frame (top bar, form column,
monitor panel, footer) at the screen's own scale, and the help text follows the focus."""

import re

WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"
GROUND = (0x10, 0x14, 0x18)
PANEL = (0x1B, 0x21, 0x27)


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def at(image, x, y):
    """The pixel at a place of the 1024 x 768 design, on a screen of any size."""
    width, height = image.size
    return image.getpixel((x * width // 1024, y * height // 768))


def frame_shown(image):
    image = image.convert("RGB")
    return (near(at(image, 4, 400), GROUND) and near(at(image, 1016, 400), GROUND)
            and near(at(image, 772, 400), GROUND) and near(at(image, 600, 4), PANEL)
            and near(at(image, 300, 760), PANEL) and near(at(image, 1000, 700), PANEL))


def test_delete_opens_advanced_mode_with_its_frame(machine):
    machine.wait_for_log(WAIT_STARTED, 150)
    machine.press("Delete", changes=False)
    shot = machine.wait_for_screen(frame_shown, 180, "Advanced Mode's frame")
    shot.save(machine.config.state / "advanced_mode.png")
    # The tabs and the first rows are drawn in the form column: text lighter than the panel.
    rgb = shot.convert("RGB")
    column = rgb.crop((32 * rgb.width // 1024, 80 * rgb.height // 768, 760 * rgb.width // 1024,
                       580 * rgb.height // 768)).convert("L")
    assert column.getextrema()[1] > 200, "the form column shows text"
    assert not re.search(r"fault|exception", machine.log_text("serial"), re.I)
