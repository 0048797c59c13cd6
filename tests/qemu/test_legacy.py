"""Legacy (BBS) boot in OVMF: with the board's compatibility module switched on, the legacy
device order, the devices the user disabled and the boot priorities reach the Legacy BIOS, which
writes what it was given to the debug log."""

import re
import struct
import uuid

import pytest

from qemu import launcher, varstore

BOARD_LEGACY = uuid.UUID("6B1E0C2A-54D3-4F7E-9A61-3C0F852D19B4")
LEGACY_DEV_ORDER = uuid.UUID("A56074DB-65FE-45F7-BD21-2D2BDD8E9652")
DISABLED_DEVS = uuid.UUID("B4909CF3-7B93-4751-9BD8-5BA8220B9BB2")
HARD_DISK, CD_ROM, NETWORK = 2, 3, 6
DO_NOT_BOOT, UNPRIORITIZED, IGNORE = 0xFFFC, 0xFFFE, 0xFFFF
BOOT_LINE = re.compile(r"board: legacy boot of class (\d+); priorities((?: \d+:\d+)+)")


def group(device_type, entries):
    return struct.pack("<IH", device_type, 2 + 2 * len(entries)) + struct.pack(f"<{len(entries)}H", *entries)


def board_device_path(index):
    """The path the board gives BBS device `index`: its vendor node, a controller node, the end."""
    return (struct.pack("<BBH", 1, 4, 20) + BOARD_LEGACY.bytes_le + struct.pack("<BBHI", 1, 5, 8, index)
            + struct.pack("<BBH", 0x7F, 0xFF, 4))


def legacy_boots(machine):
    boots = []
    for match in BOOT_LINE.finditer(machine.log_text()):
        priorities = dict(tuple(map(int, pair.split(":"))) for pair in match.group(2).split())
        boots.append((int(match.group(1)), priorities))
    return boots


@pytest.mark.deadline(300)
def test_legacy_order_disabled_devices_and_priorities_reach_the_legacy_bios(boot):
    # Disk 1 first in its group and disk 0 disabled by the user; the optical drive's group and
    # the network ROM's as the board made them; the network ROM disabled without the user,
    # which the rebuild undoes.
    order = group(HARD_DISK, [2, 0xFF01]) + group(CD_ROM, [3]) + group(NETWORK, [0xFF04])
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                   variables=[("BoardLegacyBios", BOARD_LEGACY, b"\x01", 3),
                              ("LegacyDevOrder", LEGACY_DEV_ORDER, order, 7),
                              ("DisabledDevs", DISABLED_DEVS, board_device_path(1), 3)])
    machine.wait_for_log(re.escape("board: legacy BIOS: done"), 150)
    machine.wait_for(lambda: len({device_type for device_type, _ in legacy_boots(machine)}) == 3, 150,
                     "a legacy boot of each class")
    boots = legacy_boots(machine)
    first = {}
    for device_type, priorities in boots:
        first.setdefault(device_type, priorities)
    assert [device_type for device_type, _ in boots[:1]] == [HARD_DISK], "the disk option boots first"
    # The disk's own devices first, the user's disabled disk never; then the options behind it.
    assert first[HARD_DISK] == {0: IGNORE, 1: DO_NOT_BOOT, 2: 0, 3: 1, 4: 2}
    # From the optical drive on, the disk in front of it is not prioritised.
    assert first[CD_ROM] == {0: IGNORE, 1: DO_NOT_BOOT, 2: UNPRIORITIZED, 3: 0, 4: 1}
    assert first[NETWORK][4] == 0
    # The rebuilt order as stored: the user's disabled disk behind the enabled one, the network
    # ROM enabled again.
    machine.stop()
    stored = varstore.VarStore(machine.config.vars).get("LegacyDevOrder", LEGACY_DEV_ORDER)
    assert stored is not None and bytes(stored.data) == (group(HARD_DISK, [2, 0xFF01]) + group(CD_ROM, [3])
                                                         + group(NETWORK, [4]))
