"""The engine's entry in OVMF: it takes the form browser over from the one OVMF brought."""

import re
import shutil

from qemu import launcher


def test_the_engine_replaces_the_platforms_form_browser(machine):
    machine.wait_for_log(re.escape("setup: another form browser was removed"), 150)
    machine.wait_for_log(r"setup: form browser installed; \d+ setup variables cached", 30)


def test_the_boards_forms_come_pre_parsed_from_the_setup_data(boot, tmp_path):
    """The setup data were built from the very forms the board publishes, and the board's
    delete-option choices (here the stick's option) fill room kept for them, so the engine
    takes the pages as they are rather than parsing the IFR that OVMF's HII database holds."""
    stick = tmp_path / "stick" / "EFI" / "BOOT"
    stick.mkdir(parents=True)
    shutil.copyfile(launcher.FIRMWARE / "payload.efi", stick / "BOOTX64.EFI")
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                   usb=tmp_path / "stick")
    machine.wait_for_log(r"board: Boot[0-9A-F]{4} for a disk", 150)
    machine.wait_for_log(r"setup: power-on wait of \d+ tenths of a second", 150)
    machine.press("Delete", changes=False)
    machine.wait_for_log(r"setup: \d+ pre-parsed pages used as they are", 120)
    used, parsed = map(int, re.search(r"setup: (\d+) pre-parsed pages used as they are, (\d+) form sets parsed",
                                      machine.log_text()).groups())
    assert used > 1 and parsed == 0
    assert "the setup data's pages were built from" not in machine.log_text()
