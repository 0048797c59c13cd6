"""The toolkit in OVMF: a scene of labels, decoded pictures and the pointer cursor, painted
through dirty rectangles and Blt (tests/qemu/probes/toolkit). Judged from its debug lines and
its screenshot, which is kept in the test's results."""

from qemu import launcher
from qemu.screen import colour_count

SCENE = launcher.FIRMWARE / "tests" / "qemu" / "probes" / "toolkit" / "toolkit.efi"
GROUND = (0x10, 0x14, 0x18)
PANEL = (0x1B, 0x21, 0x27)
TEXT = (0xF2, 0xF5, 0xF7)
ACCENT = (0x1C, 0xEC, 0xFE)


def test_scene_with_text_pictures_and_cursor(boot, tmp_path):
    machine = boot(kernel=SCENE)
    machine.wait_for_log(r"toolkit scene: running on 1024x768", 150)
    log = machine.log_text()
    for picture in ("JPEG", "PNG", "BMP", "cursor PNG"):
        assert f"toolkit scene: {picture} decoded" in log
    ready = machine.wait_for_log(r"toolkit scene: ready, (\d+) frames, (\d+) pixels sent", 60)
    frames, sent = int(ready.group(1)), int(ready.group(2))
    image = machine.screenshot(tmp_path / "scene.png").convert("RGB")
    assert image.size == (1024, 768)
    # Ground around the panel, the panel, its accent bar, white text and the glide's frames.
    assert colour_count(image, GROUND) > 20000
    assert colour_count(image, PANEL) > 200000
    assert colour_count(image, ACCENT) > 896 * 4
    assert colour_count(image, TEXT, tolerance=6) > 2000
    # The glide repainted only around the cursor: far less than a whole screen a frame.
    assert frames > 10
    assert sent < frames * 1024 * 768 / 4
    # Once nothing moves, nothing more goes to the screen: the loop waits instead of painting.
    idle = machine.wait_for_log(r"toolkit scene: idle, (\d+) pixels sent since ready", 60)
    assert int(idle.group(1)) == 0
