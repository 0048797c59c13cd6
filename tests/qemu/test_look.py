"""The text-mode power-on password box as the screen shows it: in the middle of the picture that
QEMU sends, whatever grid the firmware's console keeps."""

import pytest
from PIL import ImageChops

from qemu import launcher
from test_security import PASSWORDS_GUID, PROMPT, needs_post_password_check, password_variable

NV_BS_RT = 7
TEST_DEVICES_GUID = "5B1E7C40-2A9D-4F63-8C17-3E90A24D6B21"
WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"


def blue_box(image):
    """The bounding box of the prompt's blue panel (white on blue) on the cleared screen."""
    red, _, blue = image.convert("RGB").split()
    mask = ImageChops.multiply(blue.point(lambda v: 255 if v > 96 else 0), red.point(lambda v: 255 if v < 64 else 0))
    return mask.getbbox()


def assert_centred(shot):
    """Within a text cell (8 x 19) of the middle both ways, and nothing lit around it: no cell
    that found the grid, no cursor that was put away over a cleared screen."""
    width, height = shot.size
    box = blue_box(shot)
    left, top, right, bottom = box
    assert abs((left + right) / 2 - width / 2) <= 8, (shot.size, box)
    assert abs((top + bottom) / 2 - height / 2) <= 19, (shot.size, box)
    lit = shot.convert("L").point(lambda v: 255 if v > 40 else 0)
    lit.paste(0, box)
    assert lit.getbbox() is None, f"lit pixels outside the box at {lit.getbbox()}"


@needs_post_password_check
@pytest.mark.deadline(240)
def test_the_power_on_password_box_stands_in_the_middle_of_the_screen(boot):
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
             variables=[("QONFYKSetup", PASSWORDS_GUID, password_variable("user1"), NV_BS_RT)])
    m.wait_for_log(PROMPT, 150)
    shot = m.wait_for_screen(lambda image: blue_box(image) is not None, 30, "the password box")
    shot.save(m.config.state / "password_box.png")
    assert_centred(shot)


@pytest.mark.deadline(300)
@pytest.mark.parametrize("size", ["1024x768", "1024x600"])
def test_the_setup_entry_password_box_stands_in_the_middle_of_the_shown_screen(boot, size):
    """The administrator's password is asked when DEL is pressed over the logo, on the screen
    mode setup chose: the console's grid keeps the place it was given for the firmware's own."""
    variables = [("QONFYKSetup", PASSWORDS_GUID, password_variable(admin="admin1"), NV_BS_RT)]
    if size == "1024x600":
        variables.append(("BoardFirmwareModes", TEST_DEVICES_GUID, b"\x01", NV_BS_RT))
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", variables=variables)
    m.wait_for_log(WAIT_STARTED, 150)
    mark = m.log_mark()
    m.press("Delete", changes=False)
    m.wait_for_log(PROMPT, 60, after=mark)
    shot = m.wait_for_screen(lambda image: blue_box(image) is not None, 30, "the password box")
    shot.save(m.config.state / f"password_box_{size}.png")
    assert_centred(shot)
