"""The board's platform drivers under the setup driver in QEMU: the hook extensions around a
UEFI start and the setup screen, the reset request after a memory change, the self-test boot
that the setup driver hands to the special-boot protocol, and the platform's setup request
after lost settings, the IDE/AHCI bus over the SATA disk and the legacy-region copy of the ACPI
entry point. Each is judged by the board's log lines and the variable store."""

import re
import struct

import pytest

from qemu import launcher, varstore

BOARD = launcher.FIRMWARE / "board.efi"
VOLUME = launcher.FIRMWARE / "setup.fv"
STICK = launcher.FIRMWARE / "payload_stick"
RESET_GUID = "8D3F1B62-4E07-4C9A-B51D-720E6AC4398F"
SPECIAL_BOOT_GUID = "4A7C2E19-93B6-4D51-A08E-1F65C32B97D4"
CMOS_FAIL_GUID = "C89DC9C7-5105-472C-A743-B1621E142B41"
LEGACY_GUID = "6B1E0C2A-54D3-4F7E-9A61-3C0F852D19B4"
WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"


def test_the_extensions_run_around_a_uefi_start_and_the_setup_screen(boot):
    machine = boot(kernel=BOARD, volume=VOLUME, usb=STICK)
    machine.wait_for_log(r"board: POST hot keys polled", 150)
    start = machine.wait_for_log(r"board: handing over to a UEFI image \(start (\d+) of this power-on\)", 150)
    assert start.group(1) == "1"
    machine.wait_for_log(r"payload: press a key to go on", 60)
    machine.press("Return", changes=False)
    machine.wait_for_log(r"board: the UEFI image returned to the firmware", 30)
    log = machine.log_text()
    assert log.index("board: handing over") < log.index("payload: started") < log.index("board: the UEFI image returned")
    assert log.count("board: POST hot keys polled") == 1, "the POST code is shown once"

    mark = machine.reset()
    machine.wait_for_log(WAIT_STARTED, 150, after=mark)
    machine.press("F2", changes=False)
    machine.wait_for_log(r"board: the setup screen opens", 60, after=mark)
    machine.wait_for_log(r"setup: setup pages entered", 120, after=mark)
    assert "board: handing over" not in machine.log_text()[mark:], "setup starts no UEFI image"


def test_a_memory_change_makes_the_setup_driver_reset_once(boot):
    # The last power-on had 512 MB; the launcher's machine has 1024.
    machine = boot(kernel=BOARD, volume=VOLUME, variables=[("BoardMemorySize", RESET_GUID, struct.pack("<I", 512))])
    machine.wait_for_log(r"board: memory changed from 512 to 1024 MB: a cold reset is requested", 150)
    # The setup driver resets when it draws the logo screen; the board starts again.
    first = machine.log_text().index("memory changed")
    machine.wait_for_log(r"board: reached", 150, after=first)
    machine.wait_for_log(WAIT_STARTED, 150, after=first)
    again = machine.log_text()[first:]
    assert "memory changed" not in again.split("board: reached", 1)[1], "the next start trains nothing new"
    vars_fd = machine.config.vars
    machine.stop()
    recorded = varstore.VarStore(vars_fd).get("BoardMemorySize", RESET_GUID)
    assert recorded is not None and struct.unpack("<I", recorded.data)[0] == 1024


def test_a_self_test_request_takes_the_place_of_the_first_boot_option(boot):
    machine = boot(kernel=BOARD, volume=VOLUME, usb=STICK,
                   variables=[("BoardSelfTestBoot", SPECIAL_BOOT_GUID, b"\x01")])
    machine.wait_for_log(r"board: a self-test boot was requested", 150)
    machine.wait_for_log(r"board: self-test boot in place of a launch: 3 checks, 0 failed", 150)
    machine.wait_for_log(r"board: power-on flow returned", 30)
    log = machine.log_text()
    assert re.search(WAIT_STARTED.replace(r"(\d+)", "0"), log), "the single-boot flow does not wait"
    before = log[:log.index("board: power-on flow returned")]
    assert "payload: started" not in before, "the boot option itself is not launched"
    vars_fd = machine.config.vars
    machine.stop()
    store = varstore.VarStore(vars_fd)
    assert store.get("BoardSelfTestBoot", SPECIAL_BOOT_GUID) is None, "the request is taken once"
    assert struct.unpack("<I", store.get("BoardSelfTestResult", SPECIAL_BOOT_GUID).data)[0] == 0


@pytest.mark.parametrize("key, entered", [("F1", True), ("Escape", False)])
def test_lost_settings_make_the_board_offer_setup(boot, key, entered):
    machine = boot(kernel=BOARD, volume=VOLUME, variables=[("CMOSfailflag", CMOS_FAIL_GUID, b"\x00\x01")])
    machine.wait_for_log(r"board: the settings were lost; setup is offered", 150)
    machine.wait_for_log(r"board: asking whether to enter setup", 30)
    machine.press(key, changes=False)
    if entered:
        machine.wait_for_log(r"board: setup chosen at the platform's request", 15)
        machine.wait_for_log(r"setup: setup pages entered", 120)
    else:
        machine.wait_for_log(r"board: booting with the defaults", 15)
        machine.wait_for_log(r"setup: power-on wait over; setup 0, boot flow 0x0", 60)
    vars_fd = machine.config.vars
    machine.stop()
    flag = varstore.VarStore(vars_fd).get("CMOSfailflag", CMOS_FAIL_GUID)
    assert flag is not None and flag.data == b"\x00\x00", "the setup driver clears the flag either way"


def test_the_ide_bus_lists_the_sata_disk_as_it_answers_identify(boot):
    machine = boot(kernel=BOARD, volume=VOLUME)
    # The launcher's blank disk on the first AHCI port, through the firmware's ATA pass-through.
    drive = machine.wait_for_log(r"board: ATA drive on port 0: ([^,\n]*), security 0x([0-9a-f]{4})", 150)
    assert drive.group(1).startswith("QEMU HARDDISK")
    # QEMU's disk has no security feature set, so nothing is sent to it before a reset.
    assert int(drive.group(2), 16) & 0x2 == 0, drive.group(0)
    machine.wait_for_log(re.escape("board: IDE/AHCI bus: done"), 30)


def test_with_the_legacy_bios_on_a_uefi_start_copies_the_entry_points_below_1_mib(boot):
    machine = boot(kernel=BOARD, volume=VOLUME, usb=STICK, variables=[("BoardLegacyBios", LEGACY_GUID, b"\x01", 3)])
    machine.wait_for_log(re.escape("board: legacy region copy: done"), 150)
    rsdp = machine.wait_for_log(r"board: legacy region copy of 36 bytes at 0x([0-9a-f]+)", 150)
    record = machine.wait_for_log(r"board: legacy region copy of 5 bytes at 0x([0-9a-f]+)", 30)
    for copy in (rsdp, record):
        address = int(copy.group(1), 16)
        assert address < 0x100000 and address % 16 == 0
    machine.wait_for_log(r"payload: started", 60)
    log = machine.log_text()
    assert log.index("legacy region copy of 36 bytes") < log.index("payload: started")
