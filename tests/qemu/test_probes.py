"""The toolchain and the graphics libraries inside OVMF: the probes run as -kernel images."""

from qemu import launcher

PROBES = launcher.FIRMWARE / "tests" / "qemu" / "probes"
TEXT = (0xF2, 0xF5, 0xF7)
ACCENT = (0x1C, 0xEC, 0xFE)


def close(pixel, colour, slack=24):
    return all(abs(a - b) <= slack for a, b in zip(pixel, colour))


def test_runtime_probe_passes_every_check(boot):
    machine = boot(kernel=PROBES / "hello" / "hello.efi")
    machine.wait_for_log(r"hello: (PASS|FAIL)", 120)
    assert "hello: PASS" in machine.log_text(), machine.log_text()


def test_cairo_and_freetype_draw_text_in_firmware(boot):
    machine = boot(kernel=PROBES / "gfx" / "gfx.efi")
    match = machine.wait_for_log(r"gfx probe: drew (\d+) pixels \((\d+) anti-aliased\)", 150)
    drawn, smoothed = int(match.group(1)), int(match.group(2))
    assert drawn > 1000 and smoothed > 200

    def label_on_screen(image):
        pixels = image.convert("RGB").getdata()
        text = sum(1 for p in pixels if close(p, TEXT))
        accent = sum(1 for p in pixels if close(p, ACCENT))
        return text > 500 and accent > 100

    machine.wait_for_screen(label_on_screen, 60, "the probe's label and badge")
