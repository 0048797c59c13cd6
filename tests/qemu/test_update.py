"""Update images through the updater's confirm-and-flash routine and the image's own flash
driver, over the emulated flash chip: refused files leave the flash byte for byte as it was,
a write the chip refuses is reported, and a good image is written, resets the machine, and the
next boot runs the firmware it names. The update probe runs the routine as the -kernel image
on "\\1.CAP", "\\2.CAP", ... of a stick."""

import random
import re
import struct
import subprocess
import uuid

import pytest

from qemu import launcher, screen, varstore

PROBE = launcher.FIRMWARE / "tests" / "qemu" / "probes" / "update" / "update_probe.efi"
VOLUME = launcher.FIRMWARE / "setup.fv"
MODEL = "QX570 Aurora"
DATE = "01/02/2027"
# The board's staging area for a capsule handed across a reset.
STAGING = 8 << 20
ENTER_UPDATE = uuid.UUID("96569704-FCF8-4D11-9972-95C0E1FF65B7")
NV_BS = 3
# A spot of the update-method page's Next button, in the accent colour only on that page.
METHOD_NEXT = (530, 466)
ACCENT = (0x1C, 0xEC, 0xFE)
# A spot of the flashing progress bar, under the help heading, and the ground around it.
PROGRESS_BAR = (100, 487)
GROUND = (0x10, 0x14, 0x18)


def capsule(tmp_path, version, model=MODEL, driver=launcher.FIRMWARE / "flash_driver.efi"):
    out = tmp_path / f"{model.replace(' ', '_')}-{version}-{driver.stem}.CAP"
    subprocess.run(["/usr/bin/python3", str(launcher.ROOT / "tools" / "capsule.py"), "--volume", str(VOLUME),
                    "--flash-driver", str(driver), "--model", model,
                    "--version", version, "--date", DATE, "--out", str(out)], check=True, stdout=subprocess.DEVNULL)
    return out.read_bytes()


def zero_size_section(image):
    """The image with the size of the section that wraps its flash driver's volume set to 0."""
    data = bytearray(image)
    volume = 4096 + (len(VOLUME.read_bytes()) + 4095) // 4096 * 4096
    assert data[volume + 40:volume + 44] == b"_FVH"
    # Behind the update volume's header: the pad file, the identity file, then the file of
    # type 0x0B whose first section is the compressed one.
    nested = volume + 224
    assert data[nested + 18] == 0x0B and data[nested + 24 + 3] == 0x01
    data[nested + 24:nested + 27] = b"\0\0\0"
    return bytes(data)


def refused_driver(tmp_path):
    """An image whose flash driver has an optional header of no known kind, which LoadImage
    refuses."""
    driver = bytearray((launcher.FIRMWARE / "flash_driver.efi").read_bytes())
    pe = struct.unpack_from("<I", driver, 0x3C)[0]
    struct.pack_into("<H", driver, pe + 24, 0x1234)
    bad = tmp_path / "refused_driver.efi"
    bad.write_bytes(bytes(driver))
    return capsule(tmp_path, "4100", driver=bad)


def run_probe(boot, tmp_path, files, state=None, extra=()):
    stick = tmp_path / "stick"
    stick.mkdir(exist_ok=True)
    for index, data in enumerate(files, start=1):
        (stick / f"{index}.CAP").write_bytes(data)
    machine = boot(kernel=PROBE, volume=VOLUME, state=state, usb=stick, extra=["-no-reboot", *extra])
    return machine


def outcomes(machine):
    return dict(re.findall(r"update probe: (\d)\.CAP: ((?:not|declined|write failed|flashed).*)", machine.log_text()))


def built_flash(size):
    built = VOLUME.read_bytes()
    return built + b"\xff" * (size - len(built))


def wait_until_gone(machine, timeout):
    machine.wait_for(lambda: not machine.qemu.alive(), timeout, "QEMU to end")


@pytest.mark.deadline(240)
def test_refused_images_leave_the_flash_byte_for_byte_unchanged(boot, tmp_path):
    good = capsule(tmp_path, "4100")
    noise = random.Random(7).randbytes(96 * 1024)
    files = [noise, good[:-4096], zero_size_section(good), b"", refused_driver(tmp_path),
             capsule(tmp_path, "4100", model="QX999 Other")]
    machine = run_probe(boot, tmp_path, files)
    machine.wait_for_log(r"update probe: done", 180)
    wait_until_gone(machine, 30)
    assert outcomes(machine) == {"1": "not an update image", "2": "not an update image", "3": "not an update image",
                                 "4": "not an update image", "5": "not an update image", "6": "not for this board"}
    # Only the last image's driver ran: the one the platform would not load never did.
    assert machine.log_text().count("flash driver: started") == 1
    flash = machine.config.flash.read_bytes()
    assert flash == built_flash(len(flash))


@pytest.mark.deadline(240)
def test_a_write_the_chip_refuses_is_reported_and_changes_nothing(boot, tmp_path):
    machine = run_probe(boot, tmp_path, [capsule(tmp_path, "4100")], extra=["-set", "drive.flash.readonly=on"])
    machine.wait_for_log(r"update probe: done", 180)
    wait_until_gone(machine, 30)
    assert outcomes(machine) == {"1": "write failed: Flash write failed: the chip is write-protected"}
    flash = machine.config.flash.read_bytes()
    assert flash == built_flash(len(flash))


@pytest.mark.deadline(300)
def test_a_good_image_is_written_resets_and_the_next_boot_runs_its_version(boot, tmp_path):
    image = capsule(tmp_path, "4100")
    state = tmp_path / "state"
    machine = run_probe(boot, tmp_path, [image], state=state)
    machine.wait_for_log(r"update probe: 1\.CAP: flashed", 180)
    # The routine resets by itself; -no-reboot turns that into QEMU's end.
    wait_until_gone(machine, 60)
    assert "update probe: done" not in machine.log_text()
    # Progress counted down to the whole of the flash contents.
    assert re.search(rf"update probe: 1\.CAP: {len(image) - 4096} of {len(image) - 4096} bytes written",
                     machine.log_text())
    flash = (state / "flash.img").read_bytes()
    assert flash[:len(image) - 4096] == image[4096:]

    after = boot(state=state, kernel=launcher.FIRMWARE / "board.efi", volume=VOLUME)
    after.wait_for_log(rf"board: firmware {MODEL} version 41\.00 of {re.escape(DATE)}", 120)
    after.wait_for_log(r"board: setup volume dispatched", 120)


def stage(state, boot_mode, capsule_bytes):
    """Puts a capsule into the flash chip's staging area, as a capsule update before a reset
    would: the board hands it over in the HOB list at its next start."""
    launcher.prepare_state(launcher.Config(state=state, kernel=PROBE, volume=VOLUME))
    flash = bytearray((state / "flash.img").read_bytes())
    staged = b"QIVSTAGE" + struct.pack("<II", boot_mode, len(capsule_bytes)) + capsule_bytes
    flash[STAGING:STAGING + len(staged)] = staged
    (state / "flash.img").write_bytes(bytes(flash))


def outer(payload):
    """The platform's own wrapper: a UEFI capsule header with the default update GUID."""
    header = bytes.fromhex("7c8e9dbd41ee9b5081a7da51f3d6ef56") + struct.pack("<III", 28, 0, 28 + len(payload))
    return header + payload


@pytest.mark.deadline(300)
def test_a_flash_update_boot_flashes_the_handed_over_capsule_unasked(boot, tmp_path):
    image = capsule(tmp_path, "4200")
    state = tmp_path / "state"
    stage(state, 0x12, outer(image))
    machine = boot(kernel=PROBE, volume=VOLUME, state=state, extra=["-no-reboot"])
    machine.wait_for_log(r"update probe: boot mode 0x12 with the staged capsule", 120)
    machine.wait_for_log(r"update probe: 0\.CAP: flashed", 120)
    wait_until_gone(machine, 60)
    flash = (state / "flash.img").read_bytes()
    assert flash[:len(image) - 4096] == image[4096:]
    # The staging area was taken: the next boot is an ordinary one.
    assert flash[STAGING:STAGING + 8] != b"QIVSTAGE"


@pytest.mark.deadline(240)
def test_a_recovery_boot_does_not_flash(boot, tmp_path):
    state = tmp_path / "state"
    stage(state, 0x20, outer(capsule(tmp_path, "4200")))
    machine = boot(kernel=PROBE, volume=VOLUME, state=state, extra=["-no-reboot"])
    machine.wait_for_log(r"update probe: boot mode 0x20 with the staged capsule", 120)
    machine.wait_for_log(r"update probe: done", 120)
    assert "0.CAP" not in machine.log_text()
    flash = (state / "flash.img").read_bytes()
    assert flash[:len(VOLUME.read_bytes())] == VOLUME.read_bytes()


def start_updater(boot, state, stick, extra=()):
    """The board and the setup volume with "EnterQivUpdate" = 1: setup opens on the updater, which
    asks for the way to update first."""
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=VOLUME, state=state, usb=stick,
                   variables=[("EnterQivUpdate", ENTER_UPDATE, b"\x01", NV_BS)], extra=["-no-reboot", *extra])
    machine.first_usb = int(machine.wait_for_log(r"update: utility shown, [1-9]\d* volumes, listing fs(\d+):", 240)[1])
    machine.wait_for_log(r"update: update method page shown", 30)
    machine.wait_for_screen(lambda shot: shot.convert("RGB").getpixel(METHOD_NEXT) == ACCENT, 30, "the method page")
    return machine


def press_and_log(machine, key, pattern):
    mark = len(machine.log_text())
    machine.press(key, changes=False)
    return machine.wait_for_log(pattern, 30, after=mark)


def open_updater(boot, state, stick, extra=()):
    """The updater by way of a storage device: the way is focused, the first Enter chooses it and
    the second takes it. The drive list then has the focus on its first row: Down to the stick's
    row and Enter lists it with the file list focused."""
    machine = start_updater(boot, state, stick, extra)
    press_and_log(machine, "enter", r"update: update method 1 chosen")
    press_and_log(machine, "enter", r"update: updating from a storage device")
    for _ in range(machine.first_usb):
        shown = machine.screenshot()
        machine.press("down", changes=False)
        machine.wait_for_change(shown, 10, "the next drive highlighted")
    press_and_log(machine, "enter", rf"update: drive {machine.first_usb} chosen")
    return machine


def answer(machine, question):
    """Enter on the focused file, then Enter on the first button (Yes) of the question it asks."""
    mark = len(machine.log_text())
    machine.press("enter", changes=False)
    machine.wait_for_log(question, 30, after=mark)
    machine.press("enter", changes=False)


def enter_update_flag(state):
    variable = varstore.VarStore(state / "vars.fd").get("EnterQivUpdate", ENTER_UPDATE)
    return variable.data if variable else None


@pytest.mark.deadline(600)
def test_the_whole_way_from_a_stick_flashes_resets_and_setup_shows_the_new_version(boot, tmp_path):
    image = capsule(tmp_path, "4100")
    stick = tmp_path / "stick"
    stick.mkdir()
    (stick / "Q4100.CAP").write_bytes(image)
    (stick / "notes.txt").write_bytes(b"not listed")
    state = tmp_path / "state"
    machine = open_updater(boot, state, stick)
    assert machine.wait_for_log(r"update: running firmware QX570 Aurora (\d+)", 30).group(1) != "4100"
    shot = machine.screenshot()
    shot.save(state / "updater.png")
    # The file list has the focus and lists only the capsule: Enter asks to read it, Yes reads it.
    answer(machine, r"setup: message 591/559")
    machine.wait_for_log(r"update: fs\d:\\Q4100\.CAP read, \d+ bytes", 60)
    # Its own flash driver describes it; Yes writes it.
    mark = machine.wait_for_log(r"update: asking to write QX570 Aurora 4100", 120).end()
    machine.wait_for_log(r"setup: message 556/", 30, after=mark)
    machine.screenshot().save(state / "confirm.png")
    machine.press("enter", changes=False)
    machine.wait_for_log(r"update: the image was written; resetting", 240)
    machine.screenshot().save(state / "done.png")
    # Nobody confirms the last message: the machine resets by itself (-no-reboot ends QEMU).
    wait_until_gone(machine, 60)
    flash = (state / "flash.img").read_bytes()
    assert flash[:len(image) - 4096] == image[4096:]
    assert enter_update_flag(state) == b"\x00"

    varstore.set_variable(state / "vars.fd", "EnterQivUpdate", b"\x01", ENTER_UPDATE, NV_BS)
    after = open_updater(boot, state, stick)
    after.wait_for_log(r"board: firmware QX570 Aurora version 41\.00", 30)
    after.wait_for_log(r"update: running firmware QX570 Aurora 4100", 30)
    after.screenshot().save(state / "updater_after.png")
    assert enter_update_flag(state) == b"\x00"


@pytest.mark.deadline(400)
def test_the_update_method_page_takes_each_way(boot, tmp_path):
    stick = tmp_path / "stick"
    stick.mkdir()
    (stick / "NOISE.CAP").write_bytes(b"not an image")
    state = tmp_path / "state"
    machine = start_updater(boot, state, stick)
    method = machine.screenshot()
    method.save(state / "method.png")
    # The internet way, chosen and then taken by Next: with the network stack off it first asks
    # to turn it on, and No leaves the page as it was.
    # Each Down waits for the focus ring to move, so that the Enter after it is not read while
    # the way before still has the focus.
    machine.press("down", timeout=30)
    press_and_log(machine, "enter", r"update: update method 2 chosen")
    machine.press("down", timeout=30)
    press_and_log(machine, "enter", r"setup: message 636/637")
    shown = machine.screenshot()
    machine.press("right", changes=False)
    machine.wait_for_change(shown, 10, "the focus on No")
    machine.press("enter", changes=False)
    machine.wait_for_screen(lambda shot: not screen.differs(shot, method, ()), 30, "the method page again")
    assert "update: updating over the internet" not in machine.log_text()
    # The storage way (focused again with the page): its first press chooses it, the second
    # takes it, and the utility's drive list has the focus.
    press_and_log(machine, "enter", r"update: update method 1 chosen")
    press_and_log(machine, "enter", r"update: updating from a storage device")
    shot = machine.screenshot()
    shot.save(state / "storage.png")
    assert shot.convert("RGB").getpixel(PROGRESS_BAR) == GROUND, "no progress bar before a write"
    assert machine.log_text().count("update: update method page shown") == 1


@pytest.mark.deadline(400)
def test_esc_on_the_update_method_page_goes_back_to_the_utility(boot, tmp_path):
    stick = tmp_path / "stick"
    stick.mkdir()
    (stick / "NOISE.CAP").write_bytes(b"not an image")
    state = tmp_path / "state"
    machine = start_updater(boot, state, stick)
    method = machine.screenshot()
    machine.press("esc", changes=False)
    machine.wait_for_screen(lambda shot: shot.convert("RGB").getpixel(METHOD_NEXT) != ACCENT, 30, "the utility")
    machine.wait_for_change(method, 10, "the method page gone")
    shot = machine.screenshot()
    shot.save(state / "after_esc.png")
    assert shot.convert("RGB").getpixel(PROGRESS_BAR) == GROUND, "no progress bar before a write"
    # The utility took the key, not a setup page behind it: its own Esc asks to leave it.
    press_and_log(machine, "esc", r"setup: message 591/563")
    assert "update: updating from a storage device" not in machine.log_text()
    assert "update: updating over the internet" not in machine.log_text()


@pytest.mark.deadline(400)
def test_the_updater_refuses_a_random_file_and_leaves_the_flash_as_it_was(boot, tmp_path):
    stick = tmp_path / "stick"
    stick.mkdir()
    (stick / "NOISE.CAP").write_bytes(random.Random(3).randbytes(64 * 1024))
    state = tmp_path / "state"
    machine = open_updater(boot, state, stick)
    answer(machine, r"setup: message 591/559")
    machine.wait_for_log(r"update: fs\d:\\NOISE\.CAP read", 60)
    machine.wait_for_log(r"update: not an update image", 60)
    machine.wait_for_log(r"setup: message 591/557", 30)
    flash = (state / "flash.img").read_bytes()
    assert flash == built_flash(len(flash))


@pytest.mark.deadline(400)
def test_a_flash_update_boot_of_the_product_flashes_the_handed_over_capsule_unasked(boot, tmp_path):
    image = capsule(tmp_path, "4200")
    state = tmp_path / "state"
    stage(state, 0x12, outer(image))
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=VOLUME, state=state, extra=["-no-reboot"])
    # Nobody presses a key: the updater takes the capsule, writes it and resets by itself.
    machine.wait_for_log(r"update: the image was written; resetting", 300)
    wait_until_gone(machine, 60)
    flash = (state / "flash.img").read_bytes()
    assert flash[:len(image) - 4096] == image[4096:]
