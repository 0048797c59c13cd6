"""vars.fd read and written from outside: round trips on OVMF's empty store, torn and full
stores, and a variable we wrote surviving a boot in which OVMF writes its own."""

import shutil
import struct
import uuid

import pytest

from qemu import launcher, screen, varstore

VENDOR = uuid.UUID("5b1c3a7e-2f44-4d0b-9a61-0c7d2e8f4b13")


@pytest.fixture
def vars_fd(tmp_path):
    path = tmp_path / "vars.fd"
    shutil.copyfile(launcher.OVMF_VARS, path)
    return path


def test_variables_round_trip_and_replace(vars_fd):
    pristine = vars_fd.read_bytes()
    assert varstore.read_variables(vars_fd) == []

    varstore.set_variable(vars_fd, "Setup", b"\x01\x02\x03", VENDOR, varstore.NON_VOLATILE | varstore.BOOTSERVICE_ACCESS)
    varstore.set_variable(vars_fd, "BootOrder", struct.pack("<HH", 3, 1))
    varstore.set_variable(vars_fd, "Setup", b"replaced, longer than before", VENDOR)

    store = varstore.VarStore(vars_fd)
    live = {(v.name, v.guid): v for v in store.variables()}
    assert set(live) == {("Setup", VENDOR), ("BootOrder", varstore.GLOBAL_VARIABLE)}
    assert live["Setup", VENDOR].data == b"replaced, longer than before"
    assert live["Setup", VENDOR].attributes == varstore.NV_BS_RT
    assert live["BootOrder", varstore.GLOBAL_VARIABLE].data == b"\x03\x00\x01\x00"

    # The first Setup is still there, marked deleted as the firmware marks it.
    states = [(r.name, r.state) for r in store.records()]
    assert states == [("Setup", 0x3C), ("BootOrder", varstore.VAR_ADDED), ("Setup", varstore.VAR_ADDED)]
    assert all(r.offset % 4 == 0 for r in store.records())

    # Only the store changed: the volume header, its size and everything after the store stay.
    after = vars_fd.read_bytes()
    assert len(after) == len(pristine)
    assert after[:store.first] == pristine[:store.first]
    assert after[store.end:] == pristine[store.end:]


def test_a_torn_last_record_is_ignored(vars_fd):
    varstore.set_variable(vars_fd, "Kept", b"whole", VENDOR)
    store = varstore.VarStore(vars_fd)
    torn = store.free_offset()
    # A header whose data would run past the store: what a write cut short by power loss leaves.
    store.image[torn:torn + 60] = struct.pack("<HBBIQ16sIII16s", varstore.START_ID, varstore.VAR_ADDED, 0,
                                              varstore.NV_BS_RT, 0, bytes(16), 0, 10, 0x7FFFFFFF, VENDOR.bytes_le)
    store.save()
    assert [v.name for v in varstore.read_variables(vars_fd)] == ["Kept"]


def test_a_full_store_refuses_and_keeps_its_variables(vars_fd):
    store = varstore.VarStore(vars_fd)
    big = bytes(0x8000)
    with pytest.raises(varstore.VarStoreError, match="no room"):
        for index in range(100):
            store.set(f"Fill{index}", big, VENDOR)
    written = len(store.variables())
    assert 0 < written < 100
    store.save()
    assert len(varstore.read_variables(vars_fd)) == written


@pytest.mark.parametrize("damage", ["not a volume", "store not formatted"])
def test_damaged_files_are_refused(vars_fd, damage):
    image = bytearray(vars_fd.read_bytes())
    if damage == "not a volume":
        image[0x28:0x2C] = b"XXXX"
    else:
        image[0x48 + 20] = 0xFF
    vars_fd.write_bytes(image)
    with pytest.raises(varstore.VarStoreError):
        varstore.VarStore(vars_fd)


def _store_has(path, name):
    try:
        return varstore.VarStore(path).get(name) is not None
    except varstore.VarStoreError:
        return False  # read while QEMU writes it


def test_ovmf_keeps_a_variable_we_wrote(boot):
    machine = boot(variables=[("HarnessProbe", VENDOR, b"\x11\x22\x33\x44")])
    machine.wait_for_screen(screen.guest_drew, 120, "OVMF's first frame")
    machine.wait_for(lambda: _store_has(machine.config.vars, "PlatformLang"), 120, "OVMF writing PlatformLang")
    assert machine.stop() == 0

    store = varstore.VarStore(machine.config.vars)
    probes = [v for v in store.variables() if v.name == "HarnessProbe"]
    assert len(probes) == 1 and probes[0].guid == VENDOR and probes[0].data == b"\x11\x22\x33\x44"
    assert store.get("PlatformLang") is not None and store.get("BootOrder") is not None
