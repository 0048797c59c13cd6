"""Passwords at power-on in OVMF: the setup password box and the drives' user passwords, judged
from the debug log, the screen and the variable store."""

import re
import struct

import pytest

from qemu import launcher, varstore
from qemu.machine import WaitTimeout

PASSWORDS_GUID = "C811FA38-42C8-4579-A9BB-60E94EDDFB34"
TEST_DEVICES_GUID = "5B1E7C40-2A9D-4F63-8C17-3E90A24D6B21"
NV_BS_RT = 7
PROMPT = r"setup: password prompt, 3 attempts"


def built_with(*functions):
    """Whether the driver that the tests boot has these functions (its ELF keeps the symbols)."""
    image = (launcher.FIRMWARE / "setup.elf").read_bytes()
    return all(name.encode() in image for name in functions)


# The power-on hook handlers that call the prompts come with the POST-time hooks.
needs_post_password_check = pytest.mark.skipif(
    not built_with("CheckUserPasswordAtPost"), reason="the POST password check is not in this build")
needs_drive_notify = pytest.mark.skipif(
    not built_with("RegisterHddSecurityNotify"), reason="the drive security notification is not in this build")


def multiplier():
    """The encoding multiplier of this build, as its generated settings give it."""
    settings = (launcher.FIRMWARE / "generated" / "build_settings.h").read_text()
    return int(re.search(r"kPasswordEncodingMultiplier = (0x[0-9A-Fa-f]+|\d+);", settings).group(1), 0)


def stored_field(text):
    """A 40-byte password field: upper-cased, zero-padded to 20 characters, encoded as a whole."""
    chars = [ord(c) for c in text.upper()] + [0] * (20 - len(text))
    key = multiplier()
    return b"".join(struct.pack("<H", c ^ (((i + 1) * key) & 0xFFFF)) for i, c in enumerate(chars))


def password_variable(user="", admin=""):
    empty = bytes(40)
    return (stored_field(user) if user else empty) + (stored_field(admin) if admin else empty) + b"\x00"


def drive_digest(text):
    """The simulated drive's digest of its 32-byte password (FNV-1a, 64 bits)."""
    digest = 0xCBF29CE484222325
    for byte in text.upper().encode().ljust(32, b"\x00"):
        digest = ((digest ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return digest


def drive_state(user):
    return struct.pack("<BB6xQQ", 1, 0, drive_digest(user), 0)


def enter(machine, text):
    machine.type_text(text, changes=False)
    machine.press("Enter", changes=False)


def assert_no_clear_text(machine, *secrets):
    """Neither the debug log nor any variable holds a secret, as typed or upper-cased, in
    8-bit or UTF-16 form."""
    log = machine.log_text()
    store = varstore.VarStore(machine.config.vars)
    blobs = [log.encode()] + [variable.data for variable in store.variables()]
    for secret in secrets:
        for form in {secret, secret.upper()}:
            for encoded in (form.encode(), form.encode("utf-16-le")):
                assert not any(encoded in blob for blob in blobs), f"{form!r} found in the clear"


def assert_memory_holds_no(machine, *texts):
    """Guest memory, freed pool included, holds no typed password as UTF-16 text."""
    dump = machine.config.state / "memory.bin"
    machine.qmp.command("pmemsave", val=0, size=1 << 30, filename=str(dump), timeout=120)
    memory = dump.read_bytes()
    dump.unlink()
    for text in texts:
        assert text.encode("utf-16-le") not in memory, f"{text!r} is left in memory"


@needs_post_password_check
@pytest.mark.deadline(300)
def test_either_password_in_any_case_and_the_level_tells_which(boot):
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
             variables=[("QONFYKSetup", PASSWORDS_GUID, password_variable("user1", "admin1"), NV_BS_RT)])
    m.wait_for_log(PROMPT, 150)
    m.type_text("uSeR1", changes=False)
    m.screenshot(m.config.state / "password_typed.png")
    m.press("Enter", changes=False)
    m.wait_for_log(r"setup: password accepted, access level 1", 20)
    assert_memory_holds_no(m, "uSeR1", "USER1")
    m.reset()
    mark = m.log_mark()
    m.wait_for_log(PROMPT, 150, after=mark)
    enter(m, "ADMIN1")
    m.wait_for_log(r"setup: password accepted, access level 2", 20, after=mark)
    m.stop()
    assert_no_clear_text(m, "user1", "admin1")


@needs_post_password_check
@pytest.mark.deadline(240)
def test_three_wrong_entries_never_boot(boot):
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
             variables=[("QONFYKSetup", PASSWORDS_GUID, password_variable("user1"), NV_BS_RT)])
    m.wait_for_log(PROMPT, 150)
    for attempt in range(3):
        enter(m, f"wrong{attempt}")
        if attempt < 2:
            m.press("Enter", changes=False)  # acknowledges "Invalid Password"
    m.wait_for_log(r"setup: password refused", 20)
    m.screenshot(m.config.state / "password_refused.png")
    mark = m.log_mark()
    enter(m, "user1")
    # Locked until a reset: neither the right password nor time lets the flow go on.
    with pytest.raises(WaitTimeout):
        m.wait_for_log(r"setup: power-on wait|access level", 15, after=mark)


@needs_drive_notify
@pytest.mark.deadline(300)
def test_two_locked_drives_are_each_asked_for_and_escape_leaves_one_locked(boot):
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
             variables=[("BoardTestDevices", TEST_DEVICES_GUID, bytes([2, 0]), NV_BS_RT),
                        ("BoardDriveState", TEST_DEVICES_GUID, drive_state("alpha") + drive_state("bravo"), NV_BS_RT)])
    m.wait_for_log(r"setup: password asked for drive 0", 150)
    m.screenshot(m.config.state / "drive_prompt.png")
    enter(m, "Alpha")
    m.wait_for_log(r"setup: drive 0 unlocked", 20)
    m.wait_for_log(r"setup: password asked for drive 1", 20)
    m.press("Escape", changes=False)
    m.screenshot(m.config.state / "drive_locked.png")
    m.press("Enter", changes=False)  # acknowledges "Invalid Password. HDD is Locked"
    m.wait_for_log(r"setup: drive 1 stays locked", 20)
    m.wait_for_log(r"setup: power-on wait", 60)
    m.stop()
    assert_no_clear_text(m, "alpha", "bravo")
