"""The boot pages in OVMF: Advanced Mode's Boot tab reorders and disables boot options, the
boot override and the power-on boot menu boot the chosen entry, and the dashboard's boot menu
says when nothing can boot. Each option starts the board's payload from a disk, and the
payload logs which option started it."""

import re
import struct

import pytest

from qemu import launcher, varstore
from test_boot_options import (ACTIVE, END, boot_var, disk_args, file_node, hard_drive_node, load_option, mbr_disk,
                               order, payload_folder, wait_for_payload)
from test_dashboard import open_dashboard
from test_main_road import WAIT_STARTED, click, dashboard_shown, enter_setup, settle

# Screenshots of each step, for a person to look at.
SHOTS = launcher.ROOT / "build" / "shots"
ALPHA, BETA, GAMMA = 0x21, 0x22, 0x23

# Places on the 1024 x 768 screen. With End the Boot tab's page shows its last rows: the
# priorities, then "Restore Boot Order" and the two delete questions.
BOOT_TAB, EXIT_TAB = (528, 95), (712, 95)
LAST_ROW_Y = 567


def priority_field(place):
    """The value field of "Boot Option #place" while the page shows its end; the board's
    options and OVMF's own disk make four priorities."""
    return (600, LAST_ROW_Y - 40 * (3 + 4 - place))


def override_entry(entry):
    """The boot override's row of an entry while the Exit tab shows its end: the four entries
    above the shell launcher."""
    return (125, LAST_ROW_Y - 40 * (4 - entry + 1))


def settle_shot(machine):
    settle(machine)
    return machine.screenshot()


def shoot(machine, name):
    SHOTS.mkdir(parents=True, exist_ok=True)
    return machine.screenshot(SHOTS / f"{name}.png")


def boot_option(machine, number):
    variable = varstore.VarStore(machine.config.vars).get(f"Boot{number:04X}", varstore.GLOBAL_VARIABLE)
    return struct.unpack_from("<I", variable.data)[0]


def boot_order(machine):
    data = varstore.VarStore(machine.config.vars).get("BootOrder", varstore.GLOBAL_VARIABLE).data
    return list(struct.unpack(f"<{len(data) // 2}H", data))


@pytest.fixture
def three_options(boot, tmp_path):
    """A machine whose disk holds the payload three times, as options Alpha, Beta and Gamma."""
    folder = payload_folder(tmp_path / "disk", "EFI/pay/a.efi", "EFI/pay/b.efi", "EFI/pay/c.efi")
    image = tmp_path / "disk.img"
    sectors = mbr_disk(image, folder, tmp_path)
    hd = hard_drive_node(sectors)
    variables = [
        boot_var(0x21, load_option(ACTIVE, "Alpha", hd + file_node("\\EFI\\pay\\a.efi") + END)),
        boot_var(0x22, load_option(ACTIVE, "Beta", hd + file_node("\\EFI\\pay\\b.efi") + END)),
        boot_var(0x23, load_option(ACTIVE, "Gamma", hd + file_node("\\EFI\\pay\\c.efi") + END)),
        ("BootOrder", varstore.GLOBAL_VARIABLE, order(0x21, 0x22, 0x23)),
    ]
    return boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                variables=variables, extra=disk_args(image))


@pytest.mark.deadline(480)
def test_the_boot_tab_swaps_two_options_disables_a_third_and_the_new_first_boots(three_options):
    machine = three_options
    mark = enter_setup(machine)
    before = boot_order(machine)
    assert before[:3] == [ALPHA, BETA, GAMMA], before
    click(machine, BOOT_TAB)
    machine.press("End")
    settle(machine)
    shoot(machine, "boot_tab_priorities")
    # The first place takes Beta (the next choice): Alpha moves to Beta's place.
    click(machine, priority_field(1))
    machine.press("Down")
    machine.press("Enter", changes=False)
    settle(machine)
    # The third place, Gamma, is disabled (two choices on: past OVMF's disk).
    click(machine, priority_field(3))
    machine.press("Down")
    machine.press("Down")
    machine.press("Enter", changes=False)
    settle(machine)
    shoot(machine, "boot_tab_edited")
    assert boot_order(machine) == before, "nothing is stored before the save"
    machine.press("F10", changes=False)
    machine.wait_for_log(r"setup: change review lists \d+ lines", 20, after=mark)
    reset = machine.log_mark()
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: graphical setup left, reset 1", 30, after=reset)
    started = wait_for_payload(machine, reset, 240)
    assert f"BootCurrent Boot{BETA:04X}" in started, started

    saved = boot_order(machine)
    assert saved[:2] == [BETA, ALPHA], saved
    assert sorted(saved) == sorted(before), "the order keeps every option"
    assert saved.index(GAMMA) > saved.index(before[3]), "the disabled option goes behind the enabled ones"
    assert boot_option(machine, GAMMA) & ACTIVE == 0
    assert boot_option(machine, ALPHA) & ACTIVE and boot_option(machine, BETA) & ACTIVE
    assert "boot: Boot0023" not in machine.log_text()[reset:]


@pytest.mark.deadline(420)
def test_f8_at_power_on_boots_the_chosen_entry(three_options):
    machine = three_options
    machine.wait_for_log(WAIT_STARTED, 150)
    mark = machine.log_mark()
    machine.press("F8", changes=False)
    machine.wait_for_log(r"setup: graphical setup on", 120, after=mark)
    settle(machine)
    shoot(machine, "power_on_boot_menu")
    # The menu lists the entries in the boot order, then "Enter Setup": the second is Beta.
    machine.press("Down")
    machine.press("Enter", changes=False)
    started = wait_for_payload(machine, mark, 120)
    assert f"BootCurrent Boot{BETA:04X}" in started, started
    assert "setup pages entered" not in machine.log_text()[mark:]


@pytest.mark.deadline(420)
def test_the_boot_override_boots_the_chosen_entry(three_options):
    machine = three_options
    enter_setup(machine)
    click(machine, EXIT_TAB)
    machine.press("End")
    settle(machine)
    shoot(machine, "boot_override")
    mark = machine.log_mark()
    click(machine, override_entry(3))
    if not re.search(r"boot: Boot", machine.log_text()[mark:]):
        # The press only put the focus on the row: Enter on it boots the same.
        machine.press("Enter", changes=False)
    machine.wait_for_log(rf"boot: Boot{GAMMA:04X}, entry 2 of the boot menu", 30, after=mark)
    started = wait_for_payload(machine, mark, 120)
    assert f"BootCurrent Boot{GAMMA:04X}" in started, started


# Parts of the dashboard that change by themselves, also under a dialog: the top bar's clock,
# the processor's readings and temperature history, and the fan panel, whose icons spin and
# whose speeds move.
DASHBOARD_LIVE = ((0, 0, 1024, 72), (16, 200, 336, 392), (688, 80, 1008, 392))


def test_without_a_bootable_device_the_boot_menu_notice_closes_on_enter_and_on_escape(machine):
    open_dashboard(machine)
    machine.live = DASHBOARD_LIVE
    for key in ("Return", "Escape"):
        mark = machine.log_mark()
        machine.press("F8", changes=False)
        machine.wait_for_log(r"setup: message \d+/\d+, type 1", 20, after=mark)
        notice = settle_shot(machine)
        if key == "Return":
            shoot(machine, "no_bootable_device")
        assert not dashboard_shown(notice)
        machine.press(key, changes=False)
        machine.wait_for_screen(dashboard_shown, 20, f"the dashboard after {key}")


TAB_XS = [68 + 92 * i for i in range(8)]  # My Favorites, Main, Tuning, Advanced, Monitor, Boot, Tool, Exit


def page_rows(machine):
    """What the form column shows, row by row: the white text of the prompts (the focus ring
    and the subtitles are in the accent, so the focus does not change it). The live read-outs
    beside the tuning rows (from x 352) change as they are read, so they are left out."""
    shot = machine.screenshot().convert("RGB").crop((40, 136, 340, 592))
    rows = []
    for top in range(0, shot.height, 40):
        band = shot.crop((0, top, shot.width, min(top + 40, shot.height)))
        rows.append(sum(1 for r, g, b in band.getdata() if r > 180 and g > 180 and b > 180))
    return tuple(rows)


@pytest.mark.deadline(480)
def test_the_right_key_walks_every_tab_and_wraps(machine):
    enter_setup(machine)
    pages = []
    for x in TAB_XS:
        click(machine, (x, 95))
        machine.move_pointer(900, 700)
        settle(machine)
        pages.append(page_rows(machine))
    assert len(set(pages)) == len(pages), "every tab's page looks its own"
    shoot(machine, "tab_exit_and_footer")
    click(machine, (TAB_XS[3], 95))
    machine.move_pointer(900, 700)
    settle(machine)
    shoot(machine, "tab_advanced_separator")
    # From Main's page, Right goes through every further tab (Tool too), past the last to the
    # first, and on to Main again.
    click(machine, (TAB_XS[1], 95))
    machine.move_pointer(900, 700)
    settle(machine)
    shown = []
    for step in range(len(TAB_XS)):
        # Each tab's page differs from the last, so the key is seen on screen before the page
        # is let settle: a busy machine may take longer than a quiet second to start the change.
        machine.press("Right")
        settle(machine)
        shown.append(page_rows(machine))
        if len(shown) == 5:
            shoot(machine, "tab_tool_by_keys")
    walked = [pages.index(rows) if rows in pages else None for rows in shown]
    assert walked == [(2 + step) % len(pages) for step in range(len(TAB_XS))], f"tabs shown by Right: {walked}"
