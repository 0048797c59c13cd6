"""The logo screen in OVMF: the board's logo where its placement puts it, the badge and the
setup prompt below it, TAB back to the text screen, and the boot graphics table of the
native-resolution logo."""

import re

from qemu import launcher

FIRMWARE = launcher.FIRMWARE
PROBE = FIRMWARE / "tests" / "qemu" / "probes" / "logo" / "logo_probe.efi"

QONFYK = "C811FA38-42C8-4579-A9BB-60E94EDDFB34"
WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"
PROMPT_GREY = (0x98, 0x98, 0x98)
# The display comes up at 1024 x 768, as the board's screen does.
SCREEN_1024 = ["-global", "VGA.xres=1024", "-global", "VGA.yres=768"]


def logo_mode(mode):
    """The engine's variable with the logo byte set: 1 the logo, 2 the native-resolution logo."""
    return ("QONFYKSetup", QONFYK, bytes(80) + bytes([mode]))


def lit_box(image, box):
    """The bounds of every pixel brighter than the black ground inside box."""
    gray = image.convert("L").crop(box).point(lambda v: 255 if v > 8 else 0)
    found = gray.getbbox()
    return None if found is None else (found[0] + box[0], found[1] + box[1], found[2] + box[0], found[3] + box[1])


def count_colour(image, box, colour, slack=40):
    pixels = image.convert("RGB").crop(box).getdata()
    return sum(1 for p in pixels if all(abs(a - b) <= slack for a, b in zip(p, colour)))


def test_the_logo_badge_and_prompt_are_placed_on_the_logo_screen(boot):
    machine = boot(kernel=FIRMWARE / "board.efi", volume=FIRMWARE / "setup.fv", variables=[logo_mode(1)],
                   extra=SCREEN_1024)
    machine.wait_for_log(r"setup: POST screen \d+x\d+, logo", 150)
    machine.wait_for_log(WAIT_STARTED, 60)

    def logo_drawn(image):
        return image.size == (1024, 768) and lit_box(image, (0, 0, 1024, 600)) == (362, 193, 662, 393)

    shot = machine.wait_for_screen(logo_drawn, 10, "the 300 x 200 logo at 362, 193")
    shot.save(machine.config.state / "logo.png")
    # The badge, a JPEG of 160 x 24, is centred 100 pixels above the bottom edge.
    assert lit_box(shot, (0, 600, 1024, 680)) == (432, 644, 592, 668)
    # The prompt: one grey line of 19 pixels, 60 above the bottom.
    prompt = lit_box(shot, (0, 680, 1024, 768))
    assert prompt is not None and prompt[1] >= 689 and prompt[3] <= 708
    assert count_colour(shot, prompt, PROMPT_GREY) > 200


def test_tab_leaves_the_logo_for_the_text_screen_with_earlier_messages(boot):
    machine = boot(kernel=FIRMWARE / "board.efi", volume=FIRMWARE / "setup.fv", variables=[logo_mode(1)],
                   extra=SCREEN_1024)
    machine.wait_for_log(WAIT_STARTED, 150)
    before = machine.wait_for_screen(lambda image: lit_box(image, (0, 0, 1024, 600)) is not None, 10, "the logo")
    machine.press("Tab")
    shot = machine.wait_for_screen(lambda image: lit_box(image, (300, 150, 700, 450)) != lit_box(before, (300, 150, 700, 450)),
                                   10, "the text screen")
    shot.save(machine.config.state / "text.png")
    assert re.search(r"board: POST message shown: done", machine.log_text())
    # The board's message, written while the logo was up, is on the text screen now.
    assert lit_box(shot, (0, 0, 1024, 768)) is not None


def test_the_native_logo_leaves_a_valid_boot_graphics_table_for_the_os(boot, tmp_path):
    stick = tmp_path / "stick"
    (stick / "EFI" / "BOOT").mkdir(parents=True)
    (stick / "EFI" / "BOOT" / "BOOTX64.EFI").write_bytes(PROBE.read_bytes())
    machine = boot(kernel=FIRMWARE / "board.efi", volume=FIRMWARE / "setup.fv", variables=[logo_mode(2)],
                   usb=stick)
    machine.wait_for_log(r"logo probe: \d+ boot graphics table", 240)
    # OVMF adds a table of its own at ready-to-boot for its own logo; ours carries our OEM id.
    match = machine.wait_for_log(r"logo probe: (.* oem=VELDOR)", 10)
    assert match.group(1).startswith("valid"), machine.log_text()
    fields = dict(item.split("=") for item in match.group(1).split()[1:])
    # The logo and the badge, each scaled to 40 % of the 1024 x 768 screen's width, make the
    # captured rectangle; its place is the rectangle's own.
    assert (int(fields["x"]), int(fields["width"])) == ((1024 - 409) // 2, 409)
    assert int(fields["y"]) == 768 * 382 // 1000 - 273 // 2
    assert int(fields["height"]) > 273
