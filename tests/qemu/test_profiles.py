"""Settings profiles in OVMF, from the Tool page's "Settings Profile": the dialog saves the
settings to a stick as the board's serializer writes them, a setting changed afterwards comes
back when the profile is loaded and setup saves, and a broken profile is refused with its
message and changes nothing.

Judged from outside: the stick's files, the variable store and the debug log (setup logs each
message it shows by its title and text ids)."""

import struct
import zlib

import pytest

from qemu import launcher, varstore
from test_dashboard import box
from test_main_road import click, enter_setup, settle

SETUP_GUID = "ec87d643-eba4-4bb5-a1e5-3f3e36b20da9"
MODEL = b"QX570 Aurora"
# The Tool page's "Update Backup Slot" (None 0, Slot A 1), a byte of the board's "Setup".
BACKUP_SLOT = 65
TAB_TOOL = (619, 95)
BACKUP_SLOT_FIELD = (600, 195)
SETTINGS_PROFILE_ROW = (100, 315)
FIRST_FILE_ROW = (760, 229)
SHOTS = launcher.ROOT / "build" / "shots"
# Message titles and texts by string id.
PROFILE_TITLE, LOAD_QUESTION, LOADED, SAVED_TITLE, EXIT_QUESTION = 666, 644, 645, 649, 651


def setup_bytes(machine):
    return varstore.VarStore(machine.config.vars).get("Setup", SETUP_GUID).data


def shot(machine, name):
    SHOTS.mkdir(parents=True, exist_ok=True)
    machine.screenshot().save(SHOTS / f"profiles_{name}.png")


def start(boot, stick):
    # A reset ends QEMU, so that the store and the stick are read as the save left them.
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", usb=stick,
                   extra=["-no-reboot"])
    enter_setup(machine)
    return machine


def field_text_width(machine):
    """How wide the "Update Backup Slot" field's value is written ("None" or "Slot A"),
    inside the field's border, focused or not."""
    crop = box(machine.screenshot(), 470, 186, 728, 206).convert("L")
    bounds = crop.point(lambda v: 255 if v > 200 else 0).getbbox()
    return bounds[2] - bounds[0] if bounds else 0


def open_profile_dialog(machine):
    click(machine, TAB_TOOL)
    mark = machine.log_mark()
    click(machine, SETTINGS_PROFILE_ROW)
    machine.wait_for_log(r"profile: dialog shown, [1-9]\d* USB drives", 30, after=mark)
    settle(machine)


def message(machine, title, text, after):
    """Waits for a message of the dialog; answers it with Enter (Ok, or Yes) once it shows."""
    machine.wait_for_log(rf"setup: message {title}/{text}\b", 30, after=after)
    settle(machine)


def leave_profile_dialog(machine):
    mark = machine.log_mark()
    machine.press("Escape", changes=False)
    message(machine, EXIT_QUESTION, r"\d+", mark)
    machine.press("Enter", changes=False)
    settle(machine)


def load_first_profile(machine):
    """A click on the folder list's first file; Yes to "Do you want to load the BIOS
    settings?"."""
    mark = machine.log_mark()
    click(machine, FIRST_FILE_ROW)
    message(machine, PROFILE_TITLE, LOAD_QUESTION, mark)
    machine.press("Enter", changes=False)
    return machine.wait_for_log(r"profile: load answered (\d+)", 30, after=mark)


def profile(model=MODEL, settings=b"\x01" * 16, crc=None):
    """A profile as the board's serializer lays it out: magic, model, processor family,
    settings size and CRC-32, then the settings."""
    crc = zlib.crc32(settings) if crc is None else crc
    return b"QIVPROF1" + model.ljust(32, b"\0") + struct.pack("<III", 0x6, len(settings), crc) + settings


@pytest.mark.deadline(900)
def test_a_saved_profile_brings_a_changed_setting_back_through_the_save(boot, tmp_path):
    stick = tmp_path / "stick"
    stick.mkdir()
    machine = start(boot, stick)
    before = setup_bytes(machine)
    assert before[BACKUP_SLOT] == 0, "the board's default"

    click(machine, TAB_TOOL)
    shown_before = field_text_width(machine)
    open_profile_dialog(machine)
    shot(machine, "dialog")
    mark = machine.log_mark()
    machine.press("F2")
    machine.type_text("MINE")
    shot(machine, "name")
    machine.press("Enter", changes=False)
    message(machine, SAVED_TITLE, r"\d+", mark)
    shot(machine, "saved")
    machine.press("Enter", changes=False)
    settle(machine)
    shot(machine, "listed")
    leave_profile_dialog(machine)

    # "Update Backup Slot" becomes "Slot A" in setup, not yet in the store.
    click(machine, BACKUP_SLOT_FIELD)
    machine.press("Down")
    machine.press("Enter", changes=False)
    settle(machine)
    shot(machine, "changed")
    assert abs(field_text_width(machine) - shown_before) > 8, "the field shows the change"
    assert setup_bytes(machine)[BACKUP_SLOT] == 0

    open_profile_dialog(machine)
    # A profile saved now holds what the screen shows, the change not yet saved included.
    mark = machine.log_mark()
    machine.press("F2")
    machine.type_text("PEND")
    machine.press("Enter", changes=False)
    message(machine, SAVED_TITLE, r"\d+", mark)
    machine.press("Enter", changes=False)
    settle(machine)
    mark = machine.log_mark()
    assert load_first_profile(machine).group(1) == "2", "the profile loaded"
    message(machine, PROFILE_TITLE, LOADED, mark)
    shot(machine, "loaded")
    machine.press("Enter", changes=False)
    settle(machine)
    leave_profile_dialog(machine)
    shot(machine, "after_load")
    assert abs(field_text_width(machine) - shown_before) <= 2, "the field shows the loaded value"

    mark = machine.log_mark()
    machine.press("F10", changes=False)
    machine.wait_for_log(r"setup: change review lists \d+ lines", 20, after=mark)
    settle(machine)
    shot(machine, "review")
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: graphical setup left, reset 1", 30, after=mark)
    machine.wait_for(lambda: not machine.qemu.alive(), 60, "QEMU to end at the reset")
    machine.stop()  # the stick's files are copied back

    assert setup_bytes(machine)[BACKUP_SLOT] == 0, "the loaded profile's value was saved"
    saved = (stick / "MINE.CMO").read_bytes()
    assert saved[:8] == b"QIVPROF1" and saved[8:40].rstrip(b"\0") == MODEL
    settings_size, crc = struct.unpack_from("<II", saved, 44)
    assert settings_size == len(before) == len(saved) - 52
    assert saved[52:52 + BACKUP_SLOT + 1] == before[:BACKUP_SLOT + 1]
    assert crc == zlib.crc32(saved[52:])
    assert (stick / "PEND.CMO").read_bytes()[52 + BACKUP_SLOT] == 1, "the pending change is in the later profile"


@pytest.mark.parametrize("name, data, answer, reason", [
    ("BROKEN.CMO", profile(crc=1), 3, "damaged"),
    ("OTHER.CMO", profile(model=b"QX999 Other"), 4, "another board"),
])
@pytest.mark.deadline(400)
def test_a_broken_profile_is_refused_and_changes_nothing(boot, tmp_path, name, data, answer, reason):
    stick = tmp_path / "stick"
    stick.mkdir()
    (stick / name).write_bytes(data)
    machine = start(boot, stick)
    before = setup_bytes(machine)
    open_profile_dialog(machine)
    mark = machine.log_mark()
    assert load_first_profile(machine).group(1) == str(answer), reason
    message(machine, PROFILE_TITLE, r"\d+", mark)
    shot(machine, f"refused_{answer}")
    assert "settings variables read again" not in machine.log_text()[mark:]
    machine.press("Enter", changes=False)
    settle(machine)
    leave_profile_dialog(machine)
    assert setup_bytes(machine) == before
