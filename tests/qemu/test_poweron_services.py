"""The POST services as another driver calls them after the power-on flow: a probe booted
from a stick opens a message box, a long popup menu and a masked text box, answered here by
keys, and then hands the same calls to a UI override of its own, which draws nothing."""

import re

from qemu import launcher

PROBE = launcher.FIRMWARE / "tests" / "qemu" / "probes" / "post" / "post_probe.efi"


def answer(machine, shown, keys, result):
    machine.wait_for_log(re.escape(f"post probe: {shown} shown"), 60)
    # The line comes before the box is drawn: a key's screen change is judged against the box
    # once it stands, not against a half-drawn one (the next box would then look unchanged).
    machine.settle(quiet=0.5)
    for key in keys:
        # A key that the box refuses changes nothing on the screen.
        refused = key.startswith("!")
        machine.press(key.lstrip("!"), changes=not refused)
    return machine.wait_for_log(r"post probe: " + re.escape(result) + r": (.*)", 20).group(1)


def test_boxes_menus_and_text_boxes_answer_by_key(boot, tmp_path):
    stick = tmp_path / "stick"
    (stick / "EFI" / "BOOT").mkdir(parents=True)
    (stick / "EFI" / "BOOT" / "BOOTX64.EFI").write_bytes(PROBE.read_bytes())
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", usb=stick)
    machine.wait_for_log(r"boot: starting the image", 240)

    # Yes / No: Right moves to the second button; Esc answers 1 in any box.
    assert answer(machine, "message box first", ["Right", "Enter"], "message box first") == "success, selection 1"
    assert answer(machine, "message box escape", ["Escape"], "message box escape") == "success, selection 1"
    # 25 items with the third disabled: Down twice passes over it, Up four times wraps past
    # the top to the last items, which the list scrolls to.
    chosen = answer(machine, "popup menu chosen", ["Down", "Down", "Up", "Up", "Up", "Up", "Enter"],
                    "popup menu chosen")
    assert chosen == "success, selection 23", chosen
    assert answer(machine, "popup menu escape", ["Escape"], "popup menu escape").startswith("aborted")
    # A masked field of at most four characters keeps the first four typed.
    text = answer(machine, "text box", ["A", "B", "C", "D", "!E", "Enter"], "text box")
    assert text == 'success, text "ABCD"' or text == 'success, text "abcd"', text
    machine.wait_for_log(r"post probe: override ready", 20)
    before = machine.screenshot()
    machine.press("Space", changes=False)
    override = machine.wait_for_log(r"post probe: override: (.*)", 20).group(1)
    assert override == "success, selection 7, boxes 1", override
    after = machine.screenshot()
    assert before.tobytes() == after.tobytes(), "the override drew nothing of the engine's"
