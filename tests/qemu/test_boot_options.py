"""Boot options in OVMF: BootNext, the boot order with options passed over, the order rebuilt,
short-form disk paths, bare partitions, USB class paths, Key#### hot keys, and a real loader
from Debian booting from a USB stick. Each option boots the board's payload, which logs how it
was started; the variables are read from the machine's store."""

import re
import shutil
import struct
import zlib
from pathlib import Path

import pytest

from qemu import launcher, screen, usbdisk, varstore
from test_main_road import click, enter_setup, settle

PAYLOAD = launcher.FIRMWARE / "payload.efi"
SHOTS = launcher.ROOT / "build" / "shots"
GRUB = Path("/usr/lib/grub/x86_64-efi/monolithic/grubx64.efi")

ACTIVE, HIDDEN = 0x1, 0x8
END = bytes([0x7F, 0xFF, 4, 0])
DISK_SIGNATURE = 0x5EB0071D
PARTITION_START = 2048
F5 = 0x0F


def file_node(name):
    text = (name + "\0").encode("utf-16-le")
    return bytes([4, 4]) + struct.pack("<H", 4 + len(text)) + text


def hard_drive_node(sectors, signature=DISK_SIGNATURE):
    """The short form of a path on the first MBR partition of the test disk."""
    return (bytes([4, 1, 42, 0]) + struct.pack("<IQQ", 1, PARTITION_START, sectors) +
            struct.pack("<I", signature) + bytes(12) + bytes([1, 1]))


def usb_class_node(vendor=0xFFFF, product=0xFFFF, device_class=0x08, subclass=0xFF, protocol=0xFF):
    return bytes([3, 15, 11, 0]) + struct.pack("<HHBBB", vendor, product, device_class, subclass, protocol)


def load_option(attributes, description, path, optional=b""):
    text = (description + "\0").encode("utf-16-le")
    return struct.pack("<IH", attributes, len(path)) + text + path + optional


def boot_var(number, data):
    return (f"Boot{number:04X}", varstore.GLOBAL_VARIABLE, data)


def order(*numbers):
    return struct.pack(f"<{len(numbers)}H", *numbers)


def mbr_disk(image, folder, scratch):
    """A disk with an MBR whose first partition holds a FAT file system of `folder`."""
    partition = scratch / "partition.img"
    usbdisk.create(partition, folder, label="BOOTDISK")
    data = partition.read_bytes()
    sectors = len(data) // 512
    mbr = bytearray(512)
    struct.pack_into("<I", mbr, 0x1B8, DISK_SIGNATURE)
    mbr[0x1BE:0x1BE + 16] = bytes([0, 0xFE, 0xFF, 0xFF, 0x0C, 0xFE, 0xFF, 0xFF]) + struct.pack(
        "<II", PARTITION_START, sectors)
    mbr[510:512] = b"\x55\xAA"
    with open(image, "wb") as out:
        out.write(mbr)
        out.write(bytes(PARTITION_START * 512 - 512))
        out.write(data)
    return sectors


def disk_args(image):
    return ["-drive", f"if=none,id=bootdisk,format=raw,file={image}", "-device", "virtio-blk-pci,drive=bootdisk"]


def payload_folder(root, *files):
    for name in files:
        target = root / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(PAYLOAD, target)
    return root


def wait_for_payload(machine, after, timeout=120):
    """The lines of the next payload run, from its start to its prompt."""
    machine.wait_for_log(r"payload: started", timeout, after=after)
    machine.wait_for_log(r"payload: press a key to go on", 30, after=after)
    text = machine.log_text()
    return text[text.rindex("payload: started"):text.rindex("payload: press a key to go on")]


def go_on(machine):
    """Ends the payload run; the mark is taken before the key, since the next option may start
    at once."""
    mark = machine.log_mark()
    machine.press("Return", changes=False)
    machine.wait_for_log(r"payload: a key; back to the boot manager", 30, after=mark)
    return mark


@pytest.fixture
def boot_disk(tmp_path):
    folder = payload_folder(tmp_path / "disk", "EFI/BOOT/BOOTX64.EFI", "EFI/pay/a.efi")
    image = tmp_path / "disk.img"
    sectors = mbr_disk(image, folder, tmp_path)
    return image, sectors


@pytest.mark.deadline(420)
def test_bootnext_then_the_order_passes_over_what_cannot_boot(boot, boot_disk, tmp_path):
    image, sectors = boot_disk
    hd = hard_drive_node(sectors)
    stick = payload_folder(tmp_path / "stick", "EFI/BOOT/BOOTX64.EFI")
    optional = "args: -v".encode("utf-16-le")
    variables = [
        boot_var(0x11, load_option(0, "Inactive", hd + file_node("\\EFI\\pay\\a.efi") + END)),
        boot_var(0x12, load_option(ACTIVE, "Missing file", hd + file_node("\\EFI\\pay\\none.efi") + END)),
        boot_var(0x13, load_option(ACTIVE, "Short form", hd + file_node("\\EFI\\pay\\a.efi") + END, optional)),
        boot_var(0x14, load_option(ACTIVE, "Bare partition", hd + END)),
        boot_var(0x15, load_option(ACTIVE, "USB class", usb_class_node() + END)),
        ("BootOrder", varstore.GLOBAL_VARIABLE, order(0x11, 0x12, 0x13, 0x15)),
        ("BootNext", varstore.GLOBAL_VARIABLE, order(0x14)),
    ]
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                   variables=variables, usb=stick, extra=disk_args(image))

    first = wait_for_payload(machine, 0, 240)
    assert "BootCurrent Boot0014" in first
    assert "\\EFI\\BOOT\\BOOTX64.EFI" in first, first
    assert re.search(r"HD\(1,MBR,0x5EB0071D", first), first
    assert varstore.VarStore(machine.config.vars).get("BootNext") is None, "consumed before its option starts"

    mark = go_on(machine)
    second = wait_for_payload(machine, mark)
    assert "BootCurrent Boot0013" in second, "the inactive option and the missing file were passed over"
    assert "\\EFI\\pay\\a.efi" in second
    assert f"load options {len(optional)} bytes" in second
    log = machine.log_text()
    assert "boot: Boot0011" not in log
    assert log.index("boot: Boot0012") < log.index("boot: Boot0013")

    mark = go_on(machine)
    third = wait_for_payload(machine, mark)
    assert "BootCurrent Boot0015" in third
    assert "USB(" in third, third
    go_on(machine)


def test_the_boot_order_is_rebuilt_around_what_exists(boot):
    missing = hard_drive_node(1, signature=0xDEAD) + file_node("\\none.efi") + END
    variables = [
        boot_var(1, load_option(ACTIVE, "One", missing)),
        boot_var(2, load_option(ACTIVE, "Two", missing)),
        boot_var(3, load_option(0, "Three", missing)),
        boot_var(4, load_option(ACTIVE | HIDDEN, "Four", missing)),
        ("BootOrder", varstore.GLOBAL_VARIABLE, order(3, 1, 9)),
    ]
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                   variables=variables)
    machine.wait_for_log(r"boot: Boot0004", 150)
    log = machine.log_text()
    assert log.index("boot: Boot0001") < log.index("boot: Boot0002") < log.index("boot: Boot0004")
    assert "boot: Boot0003" not in log
    machine.stop()
    assert varstore.VarStore(machine.config.vars).get("BootOrder").data == order(1, 2, 3, 4)


def key_option(crc, number, scan_code):
    return struct.pack("<IIHH", 1 << 30, crc, number, 0) + struct.pack("<HH", scan_code, 0)


@pytest.mark.parametrize("crc_matches", [True, False], ids=["crc-matches", "option-changed"])
@pytest.mark.deadline(300)
def test_a_key_option_boots_its_option_while_its_crc_matches(boot, boot_disk, tmp_path, crc_matches):
    image, sectors = boot_disk
    hd = hard_drive_node(sectors)
    target = load_option(ACTIVE, "Hot key target", hd + END)
    crc = zlib.crc32(target) if crc_matches else zlib.crc32(target + b"x")
    variables = [
        boot_var(0x21, load_option(ACTIVE, "In order", hd + file_node("\\EFI\\pay\\a.efi") + END)),
        boot_var(0x22, target),
        ("BootOrder", varstore.GLOBAL_VARIABLE, order(0x21, 0x22)),
        ("Key0010", varstore.GLOBAL_VARIABLE, key_option(crc, 0x22, F5)),
    ]
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                   variables=variables, extra=disk_args(image))
    machine.wait_for_log(r"setup: power-on wait of \d+ tenths of a second", 200)
    machine.press("F5", changes=False)
    first = wait_for_payload(machine, 0)
    expected = "Boot0022" if crc_matches else "Boot0021"
    assert f"BootCurrent {expected}" in first


@pytest.mark.deadline(300)
def test_debians_grub_boots_from_a_usb_stick(boot, tmp_path):
    stick = tmp_path / "stick"
    (stick / "EFI" / "BOOT").mkdir(parents=True)
    (stick / "EFI" / "debian").mkdir(parents=True)
    shutil.copyfile(GRUB, stick / "EFI" / "BOOT" / "BOOTX64.EFI")
    config = 'echo "GRUB started from the stick"\nls\nsleep 120\n'
    for folder in ("BOOT", "debian"):
        (stick / "EFI" / folder / "grub.cfg").write_text(config)
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", usb=stick)
    machine.wait_for_log(r"boot: starting the image", 200)
    machine.wait_for_log(r"GRUB started from the stick", 60, log="serial")
    shot = machine.wait_for_screen(screen.guest_drew, 30, "GRUB's screen")
    shot.save(tmp_path / "grub.png")
    assert screen.guest_drew(shot)


def boot_options(vars_path):
    return sorted(v.name for v in varstore.VarStore(vars_path).variables()
                  if v.guid == varstore.GLOBAL_VARIABLE and re.fullmatch(r"Boot[0-9A-F]{4}", v.name))


@pytest.mark.deadline(540)
def test_the_users_order_of_the_disks_outlasts_a_reset_and_no_disk_gets_a_second_option(boot, boot_disk, tmp_path):
    image, _ = boot_disk
    stick = payload_folder(tmp_path / "stick", "EFI/BOOT/BOOTX64.EFI")
    state = tmp_path / "state"
    options = dict(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", state=state,
                   usb=stick, extra=disk_args(image))
    machine = boot(**options)
    first = wait_for_payload(machine, 0, 240)
    assert len(re.findall(r"board: Boot[0-9A-F]{4} for a disk", machine.log_text())) == 2, "the disk and the stick"
    machine.stop()
    made = boot_options(machine.config.vars)
    stored = varstore.VarStore(machine.config.vars).get("BootOrder").data
    numbers = list(struct.unpack(f"<{len(stored) // 2}H", stored))
    assert len(numbers) == 2 and f"BootCurrent Boot{numbers[0]:04X}" in first
    reordered = order(*reversed(numbers))
    varstore.set_variable(machine.config.vars, "BootOrder", reordered)

    machine = boot(**options)
    second = wait_for_payload(machine, 0, 240)
    assert f"BootCurrent Boot{numbers[1]:04X}" in second, "the user's first choice boots"
    mark = machine.reset()
    third = wait_for_payload(machine, mark, 240)
    assert f"BootCurrent Boot{numbers[1]:04X}" in third, "and still after a reset"
    assert "for a disk" not in machine.log_text(), "both boots found the options they had"
    machine.stop()
    assert varstore.VarStore(machine.config.vars).get("BootOrder").data == reordered
    assert boot_options(machine.config.vars) == made


# Advanced Mode's Boot tab, scrolled to its end with End: its last three rows are "Restore Boot
# Order" and the two delete questions.
BOOT_TAB = (528, 95)
RESTORE_ROW, DELETE_BOOT_ROW = (125, 487), (600, 527)


def stored_order(machine):
    data = varstore.VarStore(machine.config.vars).get("BootOrder", varstore.GLOBAL_VARIABLE).data
    return list(struct.unpack(f"<{len(data) // 2}H", data))


@pytest.mark.deadline(480)
def test_restore_and_delete_are_setup_edits_that_its_save_keeps(boot, tmp_path):
    folder = payload_folder(tmp_path / "disk", "EFI/pay/a.efi", "EFI/pay/b.efi", "EFI/pay/c.efi")
    image = tmp_path / "disk.img"
    hd = hard_drive_node(mbr_disk(image, folder, tmp_path))
    alpha, beta, gamma = 0x21, 0x22, 0x23
    variables = [boot_var(number, load_option(ACTIVE, name, hd + file_node(f"\\EFI\\pay\\{file}.efi") + END))
                 for number, name, file in ((alpha, "Alpha", "a"), (beta, "Beta", "b"), (gamma, "Gamma", "c"))]
    variables.append(("BootOrder", varstore.GLOBAL_VARIABLE, order(gamma, beta, alpha)))
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                   variables=variables, extra=disk_args(image))
    mark = enter_setup(machine)
    before = stored_order(machine)
    assert before[:3] == [gamma, beta, alpha], before
    click(machine, BOOT_TAB)
    machine.press("End")
    settle(machine)
    click(machine, RESTORE_ROW)
    if "board: boot order restored" not in machine.log_text()[mark:]:
        # The press only put the focus on the row.
        machine.press("Enter", changes=False)
    machine.wait_for_log(r"board: boot order restored", 20, after=mark)
    settle(machine)
    assert stored_order(machine) == before, "the restored order is stored by the save"
    # "Select one" deletes nothing; then Gamma, the first option offered, is deleted.
    for downs in (0, 1):
        # The board's new choices make setup lay the page out again, from its top.
        machine.press("End")
        settle(machine)
        click(machine, DELETE_BOOT_ROW)
        for _ in range(downs):
            machine.press("Down")
        machine.press("Enter", changes=False)
        settle(machine)
        if downs == 0:
            assert "deleted" not in machine.log_text()[mark:]
    machine.wait_for_log(rf"board: Boot{gamma:04X} deleted", 20, after=mark)
    # Setup says so in a box of one button.
    machine.press("Enter", changes=False)
    settle(machine)
    SHOTS.mkdir(parents=True, exist_ok=True)
    machine.screenshot(SHOTS / "boot_tab_after_delete.png")
    machine.press("F10", changes=False)
    machine.wait_for_log(r"setup: change review lists \d+ lines", 20, after=mark)
    reset = machine.log_mark()
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: graphical setup left, reset 1", 30, after=reset)
    wait_for_payload(machine, reset, 240)

    saved = stored_order(machine)
    assert saved == sorted(n for n in before if n != gamma), saved
    assert varstore.VarStore(machine.config.vars).get(f"Boot{gamma:04X}", varstore.GLOBAL_VARIABLE) is None
