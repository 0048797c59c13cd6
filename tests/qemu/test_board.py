"""The reference board inside OVMF: its forms accepted by the HII database with the routing
extracting "Setup" and its defaults, and keys and pointer events arriving through the two
input protocols. The board probe runs the board's drivers as the -kernel image."""

import re

import board_setup
from qemu import launcher, varstore

PROBE = launcher.FIRMWARE / "tests" / "qemu" / "probes" / "board" / "board_probe.efi"
SETUP_SIZE = 457
# First-boot values of "Setup": start in easy mode, the F8 boot menu not turned off, the DEL/F2
# prompt.
SETUP_DEFAULTS = {438: 1, 443: 0, 449: 1}


def setup_text(machine):
    """The routing's answer, which the probe prints in pieces."""
    machine.wait_for_log(r"forms: setup end", 120)
    parts = re.findall(r"forms: setup \d+: (.*)", machine.log_text())
    return "".join(parts)


def elements(section):
    """{offset: bytes} of OFFSET/WIDTH/VALUE elements; a VALUE is one little-endian number."""
    out = {}
    for offset, width, value in re.findall(r"OFFSET=([0-9a-fA-F]+)&WIDTH=([0-9a-fA-F]+)&VALUE=([0-9a-fA-F]+)", section):
        data = bytes.fromhex(value)[::-1]
        assert len(data) == int(width, 16)
        out[int(offset, 16)] = data
    return out


def test_hii_accepts_the_forms_and_the_routing_extracts_setup_with_its_defaults(boot):
    machine = boot(kernel=PROBE)
    machine.wait_for_log(r"forms: package list accepted", 120)
    machine.wait_for_log(r"forms: routing extract done", 30)
    text = setup_text(machine)
    header = "GUID=43d687eca4ebb54ba1e53f3e36b20da9&NAME=00530065007400750070"
    assert text.startswith(header), text[:200]
    # The routing asks the board for every question's bytes, then adds the defaults of each
    # default store, computed from the IFR.
    parts = text.split("&GUID=")
    current = elements(parts[0])
    assert {offset: current[offset][0] for offset in SETUP_DEFAULTS} == SETUP_DEFAULTS
    assert current[board_setup.offset("bclkFrequency")] == (10000).to_bytes(2, "little"), "the BCLK numeric's default"
    stores = {re.search(r"&ALTCFG=([0-9a-fA-F]{4})", part).group(1): elements(part) for part in parts[1:]}
    assert set(stores) == {"0000", "0001"}
    assert {offset: stores["0000"][offset][0] for offset in SETUP_DEFAULTS} == SETUP_DEFAULTS
    assert all(offset < SETUP_SIZE for offset in current)


def test_keys_and_pointer_events_arrive_through_the_board_protocols(boot):
    machine = boot(kernel=PROBE)
    machine.wait_for_log(r"input: ready", 120)
    mark = machine.log_mark()
    machine.press("+", changes=False)  # Shift and =
    machine.wait_for_log(r"input: key scan=0000 char=002b shift=8000000", 20, after=mark)
    assert re.search(r"input: key scan=0000 char=002b shift=80000000$", machine.log_text()[mark:], re.M), \
        "'+' arrives without Shift bits"
    machine.press("F2", changes=False)
    machine.wait_for_log(r"input: key scan=000c char=0000", 20, after=mark)

    # The tablet spans the screen QEMU shows; the probe set the pointer's limits to 1024x768.
    width, height = machine.screenshot().size
    mark = machine.log_mark()
    machine.move_pointer(width // 4, height // 4)
    match = machine.wait_for_log(r"input: pointer x=(\d+) y=(\d+) event=0", 20, after=mark)
    assert abs(int(match.group(1)) - 256) <= 2 and abs(int(match.group(2)) - 192) <= 2
    # Held down, the button is code 6 and the driver busy; a click's press and release may meet
    # in one poll, so the button is held until the probe has seen it.
    machine.move_pointer(width // 2, height // 2)
    mark = machine.log_mark()
    machine.qmp.button("left", True)
    match = machine.wait_for_log(r"input: pointer x=(\d+) y=(\d+) event=6 busy=1", 20, after=mark)
    assert abs(int(match.group(1)) - 512) <= 2 and abs(int(match.group(2)) - 384) <= 2
    mark = machine.log_mark()
    machine.qmp.button("left", False)
    machine.wait_for_log(r"input: pointer x=\d+ y=\d+ event=0 busy=0", 20, after=mark)
    mark = machine.log_mark()
    machine.wheel(1)
    machine.wait_for_log(r"input: pointer x=\d+ y=\d+ event=7", 20, after=mark)
    mark = machine.log_mark()
    machine.wheel(-1)
    machine.wait_for_log(r"input: pointer x=\d+ y=\d+ event=10", 20, after=mark)
    machine.press("Escape", changes=False)
    machine.wait_for_log(r"input: done", 20)


def test_a_disk_gets_a_boot_option_and_the_payload_boots(boot):
    stick = launcher.FIRMWARE / "payload_stick"
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", usb=stick)
    machine.wait_for_log(r"board: removed the firmware's own menu option Boot", 120)
    created = machine.wait_for_log(r"board: Boot([0-9A-F]{4}) for a disk", 30)
    machine.wait_for_log(r"payload: started", 120)
    current = machine.wait_for_log(r"payload: BootCurrent Boot([0-9A-F]{4})", 10)
    match = machine.wait_for_log(r"payload: file: (.*)", 10)
    assert "BOOTX64.EFI" in match.group(1).upper() or "USB" in machine.log_text()
    # A second start keeps the option: the board makes no duplicate.
    mark = machine.reset()
    machine.wait_for_log(r"board: disk boot options: done", 120, after=mark)
    assert not re.search(r"board: Boot[0-9A-F]{4} for a disk", machine.log_text()[mark:])
    assert created.group(1) and current.group(1)


SETUP_GUID = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"
QONFYK_GUID = "C811FA38-42C8-4579-A9BB-60E94EDDFB34"
DEFAULTS_GUID = "4599D26F-1A11-49B8-B91F-858745CFF824"


def test_the_board_prepares_the_platform_for_the_setup_driver(boot):
    # Not the launcher's usual 1024 MiB, so that the Main page's memory is seen to be measured.
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", extra=("-m", "1536"))
    machine.wait_for_log(r"board: console control: done", 120)
    log = machine.log_text()
    shown = re.search(r"board: main page shows version (\S+) of (\S+), (.+), (\d+) MB$", log, re.M)
    assert shown and shown.group(1, 2, 4) == ("1.00", "12/29/2026", "1536"), "the firmware as built, the memory as given"
    assert shown.group(3) and shown.group(3) != "x86-64 (emulated)", "the processor's brand string"
    assert "board: system information: done" in log
    for step in ("first-boot defaults", "key codes", "pointer device", "picture resources", "board forms"):
        assert f"board: {step}: done" in log, step
    assert "board: 1024x768 is now the first 1024-wide mode" in log
    assert "board: text mode 100x31 set" in log
    # Setup keeps its 100x31 grid on a console of that size: the board left it in that mode.
    assert re.search(r"board: text console in mode \d+, 100x31$", log, re.M), "the board left the console in it"
    assert re.search(r"setup: POST screen 100x31\b", log), "setup's text screens use 100x31"
    vars_fd = machine.config.vars
    machine.stop()
    store = varstore.VarStore(vars_fd)
    setup = store.get("Setup", SETUP_GUID)
    assert setup is not None and len(setup.data) == 457
    assert (setup.data[438], setup.data[443], setup.data[449]) == (1, 0, 1)
    assert store.get("QONFYKSetup", QONFYK_GUID).data[80] == 2
    assert store.get("StdDefaults", DEFAULTS_GUID).data[:4] == b"NVAR"
    assert store.get("MfgDefaults", DEFAULTS_GUID).data[:4] == b"NVAR"
    assert store.get("PlatformLang").data.rstrip(b"\0") == b"en-US"
    assert not [v.name for v in store.variables() if re.fullmatch(r"Key[0-9A-F]{4}", v.name)]


def test_the_dashboard_names_the_disk_on_the_first_sata_port(machine):
    """The product machine's blank disk on q35's AHCI port 0 is the board's SATA6G_1: the
    processor's route row for QEMU names that controller."""
    from test_dashboard import open_dashboard, text_in

    shot = open_dashboard(machine)
    # "SATA6G_1: QEMU HARDDISK (1.0GB)" runs on past where "SATA6G_2: N/A" ends.
    assert text_in(shot, 480, 254, 664, 271), "the first port names its drive"
    assert not text_in(shot, 480, 273, 664, 290), "the second port has none"
