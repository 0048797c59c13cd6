"""The harness itself, on OVMF alone and on small fixtures: it must see the screen, drive
the input devices, reset, keep the guest off networks, and turn a fault back into a line."""

import os
import subprocess
from pathlib import Path

import pytest

from qemu import faults, keys, screen, usbdisk
from qemu.qmp import TABLET_MAX, Qmp

FIXTURES = Path(__file__).parent / "fixtures"
PCI_NETWORK_CLASS = 0x02
PCI_USB_XHCI = 0x0C03


def _pci_classes(machine):
    classes = []
    for bus in machine.qmp.command("query-pci"):
        for device in bus["devices"]:
            classes.append(device["class_info"]["class"])
    return classes


def test_ovmf_boots_draws_takes_input_and_resets(boot, tmp_path):
    stick = tmp_path / "stick"
    stick.mkdir()
    (stick / "readme.txt").write_text("left alone\n")
    machine = boot(paused=True, usb=stick)

    # Before the guest runs, QEMU shows its own placeholder, which must not count as drawn.
    placeholder = machine.screenshot()
    assert screen.is_placeholder(placeholder) and not screen.guest_drew(placeholder)

    classes = _pci_classes(machine)
    assert PCI_USB_XHCI in classes
    assert not [c for c in classes if c >> 8 == PCI_NETWORK_CLASS], f"a network device is attached: {classes}"
    blocks = {block["device"] or block["qdev"]: block for block in machine.qmp.command("query-block")}
    assert blocks["usbstick"]["inserted"]["file"] == str(machine.config.usb_image)

    machine.qmp.command("cont")
    drawn = machine.wait_for_screen(screen.guest_drew, 120, "OVMF's first frame")
    png = tmp_path / "ovmf.png"
    drawn.save(png)
    assert drawn.size[0] >= 640 and drawn.size[1] >= 480

    machine.press("a", changes=False)
    machine.move_pointer(drawn.size[0] - 1, drawn.size[1] - 1)
    machine.click(10, 10)
    machine.wheel(-2)
    assert machine.qmp.status() == "running"

    # A guest reset restarts the guest rather than ending QEMU.
    machine.reset()
    machine.qmp.wait_event("RESET", 10)
    machine.wait_for_screen(screen.guest_drew, 120, "OVMF's first frame after the reset")
    assert machine.qmp.status() == "running"

    assert machine.stop() == 0
    assert sorted(p.name for p in stick.iterdir()) == ["readme.txt"]
    assert (stick / "readme.txt").read_text() == "left alone\n"


def _build_fault_app(folder):
    source = FIXTURES / "fault.c"
    objects = folder / "fault.o"
    subprocess.run(["clang-16", "--target=x86_64-unknown-windows", "-ffreestanding", "-fno-stack-protector",
                    "-mno-red-zone", "-gdwarf", "-O1", "-c", str(source), "-o", str(objects)], check=True)
    subprocess.run(["lld-link-16", "/subsystem:efi_application", "/entry:EfiMain", "/nodefaultlib",
                    "/debug:dwarf", f"/out:{folder / 'fault.efi'}", str(objects)], check=True)
    line = next(n for n, text in enumerate(source.read_text().splitlines(), 1) if "FAULT LINE" in text)
    return folder / "fault.efi", line


def test_a_fault_in_the_guest_is_traced_to_its_source_line(boot, tmp_path):
    app, line = _build_fault_app(tmp_path)
    machine = boot(kernel=app)
    machine.wait_for_log(r"image fault loaded at 0x[0-9a-f]+", 120)
    machine.wait_for_log(r"RIP\s+-\s+[0-9A-F]+", 60, log="serial")
    explained = faults.explain_logs(machine.log_text("serial"), machine.log_text(), tmp_path)
    assert len(explained) == 1, explained
    assert "#GP" in explained[0]
    assert "StoreThroughNonCanonical" in explained[0] and f"fault.c:{line}" in explained[0], explained[0]


ELF_SOURCE = """\
int Twice(int value) {
  return value * 2;
}
int Entry(int value) { return Twice(value) + 1; }
"""


def test_fault_addresses_map_into_an_elf_image(tmp_path):
    (tmp_path / "sample.c").write_text(ELF_SOURCE)
    elf = tmp_path / "setup.elf"
    subprocess.run(["clang-16", "--target=x86_64-unknown-none-elf", "-fpie", "-g", "-O0", "-nostdlib", "-fuse-ld=lld",
                    "-Wl,-static,-pie,--no-dynamic-linker,--image-base=0x1000,-e,Entry",
                    str(tmp_path / "sample.c"), "-o", str(elf)], check=True)
    symbols = subprocess.run(["llvm-nm-16", str(elf)], check=True, capture_output=True, text=True).stdout
    twice = int(next(line.split()[0] for line in symbols.splitlines() if line.endswith(" Twice")), 16)
    base = 0x3E500000
    serial = f"!!!! X64 Exception Type - 0E(#PF - Page-Fault)  CPU Apic ID - 00000000 !!!!\n" \
             f"ExceptionData - 0000000000000002\nRIP  - {base + twice + 4:016X}, CS  - 0000000000000038\n"

    (inside,) = faults.explain_logs(serial, f"image setup loaded at 0x{base:x}\n", tmp_path)
    assert "#PF" in inside and "Twice" in inside and "sample.c:" in inside, inside

    # No line of ours gave a base: nothing is guessed.
    (unknown,) = faults.explain_logs(serial, "", tmp_path)
    assert "outside every image" in unknown
    # An image far below the fault does not claim it.
    (beyond,) = faults.explain_logs(serial, f"image setup loaded at 0x{base - 0x1000000:x}\n", tmp_path)
    assert "sample.c" not in beyond


def _mtools(*args):
    subprocess.run(list(args), check=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"), capture_output=True)


def test_usb_stick_copies_back_only_what_the_guest_changed(tmp_path):
    host = tmp_path / "host"
    (host / "deep" / "er").mkdir(parents=True)
    (host / "same.txt").write_text("unchanged")
    (host / "edit.txt").write_text("before")
    (host / "gone.txt").write_text("the guest deletes this")
    (host / "deep" / "er" / "blob.bin").write_bytes(bytes(range(256)) * 64)
    image = tmp_path / "usb.img"
    usbdisk.create(image, host)

    guest = tmp_path / "guest"
    guest.mkdir()
    (guest / "edit.txt").write_text("after, and longer")
    (guest / "new.txt").write_text("made in the guest")
    _mtools("mcopy", "-o", "-i", str(image), str(guest / "edit.txt"), "::/edit.txt")
    _mtools("mcopy", "-i", str(image), str(guest / "new.txt"), "::/deep/new.txt")
    _mtools("mdel", "-i", str(image), "::/gone.txt")

    assert sorted(usbdisk.copy_back(image, host)) == ["deep/new.txt", "edit.txt"]
    assert (host / "edit.txt").read_text() == "after, and longer"
    assert (host / "deep" / "new.txt").read_text() == "made in the guest"
    assert (host / "gone.txt").exists()
    assert (host / "deep" / "er" / "blob.bin").read_bytes() == bytes(range(256)) * 64
    assert usbdisk.copy_back(image, host) == []


@pytest.mark.parametrize("name, qcodes", [
    ("Delete", ["delete"]), ("F2", ["f2"]), ("F10", ["f10"]), ("Enter", ["ret"]), ("Esc", ["esc"]),
    ("Up", ["up"]), ("a", ["a"]), ("A", ["shift", "a"]), ("?", ["shift", "slash"]), ("+", ["shift", "equal"]),
    ("Shift+Tab", ["shift", "tab"]), ("Ctrl+Alt+Delete", ["ctrl", "alt", "delete"]), (" ", ["spc"]),
])
def test_key_names_become_qcodes(name, qcodes):
    assert keys.chord(name) == qcodes


def test_unknown_keys_are_refused():
    for name in ("F13", "Shift+Nothing", "é"):
        with pytest.raises(ValueError):
            keys.chord(name)


def test_tablet_positions_span_the_whole_screen():
    assert Qmp.tablet_value(0, 1024) == 0
    assert Qmp.tablet_value(1023, 1024) == TABLET_MAX
    assert Qmp.tablet_value(5000, 1024) == TABLET_MAX
    assert Qmp.tablet_value(-3, 768) == 0
    assert Qmp.tablet_value(300, 600) == round(300 * TABLET_MAX / 599)
