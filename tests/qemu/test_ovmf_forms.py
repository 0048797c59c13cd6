"""OVMF's own drivers' forms in the graphical setup: nobody here wrote them, and they work
through the engine as any driver's would. They are reached from the Advanced tab, which lists
the other drivers' form sets after the board's own rows. Judged from outside: the screen, the
variables the drivers keep, the serial console.

A driver page opens with the focus on its back row; Enter there goes back to the tab. Rows are
reached by their prompts: setup logs the row that the focus enters."""

import re

import pytest

from qemu import launcher, screen, varstore

WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"
PAGES_ENTERED = r"setup: setup pages entered over (\d+) engine pages"
SETUP_GUID = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"
# OVMF's network drivers bind to a card; `restrict=on` keeps the guest off every network.
NIC = ["-netdev", "user,id=n0,restrict=on", "-device", "virtio-net-pci,netdev=n0,romfile="]
MAC_VARIABLE = "525400123456"
# "Start in Easy Mode" of Setup: cleared, DEL opens Advanced Mode rather than the dashboard.
START_IN_EASY_MODE = 438
INITIATOR = "iqn.2026-12.example:board"

# The other drivers' links, in the order the Advanced tab lists them after the board's rows.
# Two more are listed but not visited here: "Driver Health Manager" (setup parses a
# driver-health form set only while a driver shows it through SendForm, so Enter on its link
# opens nothing) and "RAM Disk Configuration", whose pages have tests of their own.
DRIVER_LINKS = [
    "Secure Boot Configuration", "Tls Auth Configuration",
    "OVMF Platform Configuration", "iSCSI Configuration", "VLAN Configuration", "IPv4 Network Configuration",
    "IPv6 Network Configuration", "HTTP Boot Configuration",
]
# The form column (tab row, rows and help) on the 1024 x 768 design.
COLUMN = (16, 120, 768, 600)


def column(image):
    width, height = image.size
    left, top, right, bottom = COLUMN
    return image.convert("RGB").crop((left * width // 1024, top * height // 768, right * width // 1024,
                                      bottom * height // 768))


def key(machine, name, shows=True):
    """Presses a key and returns the screen once it is still: a driver's callback may redraw a
    page after a key. A check box row draws no focus of its own: moving onto one `shows`
    nothing, so it is paced instead."""
    machine.press(name, changes=shows)
    return machine.settle(0.8)


def type_into(machine, text):
    machine.type_text(text)
    return machine.settle(0.8)


def text_lines(image):
    """The number of text bands in the form column's left half (the prompts)."""
    prompts = column(image).crop((0, 0, 300, COLUMN[3] - COLUMN[1])).convert("L")
    width, height = prompts.size
    pixels = prompts.load()
    bands, inside = 0, False
    for y in range(height):
        lit = any(pixels[x, y] > 160 for x in range(0, width, 2))
        if lit and not inside:
            bands += 1
        inside = lit
    return bands


def open_setup(machine):
    """DEL, then the Advanced tab, found by its first row."""
    machine.live = screen.ADVANCED_MODE_LIVE
    machine.wait_for_log(WAIT_STARTED, 150)
    machine.press("Delete", changes=False)
    machine.wait_for_log(PAGES_ENTERED, 120)
    # The pointer out of the rows' way.
    machine.move_pointer(900, 700)
    machine.settle()
    machine.focus_row("CPU Configuration", key="Right", limit=4)
    return machine.settle()


def open_link(machine, name):
    machine.focus_row(name)
    before = machine.settle(0.8)
    key(machine, "Return")
    return before, machine.settle()


def no_fault(machine):
    assert not re.search(r"!!!! X64 Exception|fault", machine.log_text("serial"), re.I)
    assert "graphical setup left" not in machine.log_text()


def driver_machine(boot, state):
    """A machine with a card whose setup opens in Advanced Mode: a first boot writes "Setup",
    whose easy-mode start is then cleared as a user would. Also answers Setup's bytes."""
    first = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", state=state,
                 extra=NIC)
    first.wait_for_log(WAIT_STARTED, 150)
    first.stop()
    setup = bytearray(varstore.VarStore(first.config.vars).get("Setup", SETUP_GUID).data)
    setup[START_IN_EASY_MODE] = 0
    varstore.set_variable(first.config.vars, "Setup", bytes(setup), SETUP_GUID)
    machine = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", state=state,
                   extra=NIC)
    return machine, bytes(setup)


@pytest.mark.deadline(540)
def test_every_other_drivers_form_opens_and_setup_is_untouched(boot, tmp_path):
    m, setup_before = driver_machine(boot, tmp_path / "machine")
    open_setup(m)
    for name in DRIVER_LINKS:
        tab, page = open_link(m, name)
        assert column(page).tobytes() != column(tab).tobytes(), f"{name} opens a page of its own"
        key(m, "Return")  # the focus starts on the back row
        m.focus_row(name)
        back = m.settle()
        assert column(back).tobytes() == column(tab).tobytes(), f"the back row of {name} returns to the tab as it was"
        no_fault(m)
    m.stop()
    after = varstore.VarStore(m.config.vars).get("Setup", SETUP_GUID).data
    assert len(after) == 457 and after == setup_before, "visiting the forms leaves Setup alone"


@pytest.mark.deadline(300)
def test_the_back_row_leaves_the_focus_on_the_link_it_came_from(boot, tmp_path):
    m, _ = driver_machine(boot, tmp_path / "machine")
    open_setup(m)
    open_link(m, DRIVER_LINKS[0])
    mark = m.log_mark()
    key(m, "Return")
    m.settle()
    assert m.focused(after=mark) == DRIVER_LINKS[0]


@pytest.mark.deadline(420)
def test_an_ipv4_address_entered_in_setup_is_kept_by_its_driver(boot, tmp_path):
    m, _ = driver_machine(boot, tmp_path / "machine")
    open_setup(m)
    _, page = open_link(m, "IPv4 Network Configuration")
    m.focus_row("Configured")
    key(m, "Return", shows=False)
    ticked = m.settle()
    assert text_lines(ticked) >= text_lines(page) + 5, "DHCP, address, mask, gateway and DNS rows appear"
    m.screenshot(m.config.state / "ipv4_rows.png")
    for prompt, value in (("Local IP Address", "192.168.7.9"), ("Local NetMask", "255.255.255.0"),
                          ("Local Gateway", "192.168.7.1")):
        m.focus_row(prompt)
        type_into(m, value)
        key(m, "Return", shows=False)
    m.focus_row("Save Changes and Exit")
    m.press("Return", changes=False)
    m.settle()
    m.screenshot(m.config.state / "ipv4_saved.png")
    no_fault(m)
    m.stop()
    # The driver keeps its configuration in a variable named after the card's MAC address.
    kept = [v for v in varstore.VarStore(m.config.vars).variables() if v.name == MAC_VARIABLE]
    assert kept and any(bytes([192, 168, 7, 9]) in v.data and bytes([255, 255, 255, 0]) in v.data for v in kept)


def name_the_initiator_and_add_an_attempt(m):
    """Types the initiator name on the iSCSI page and opens "Add an Attempt"; answers both pages."""
    open_setup(m)
    _, page = open_link(m, "iSCSI Configuration")
    m.focus_row("iSCSI Initiator Name")
    type_into(m, INITIATOR)
    key(m, "Return", shows=False)
    # The first Down after the edit may pass over "Add an Attempt" (the driver redraws its
    # page from its callback): it is reached from the row below it.
    m.focus_row("Delete Attempts")
    m.focus_row("Add an Attempt", key="Up")
    return page, key(m, "Return")


@pytest.mark.deadline(360)
def test_an_iscsi_initiator_name_is_kept_and_the_attempt_page_opens(boot, tmp_path):
    m, _ = driver_machine(boot, tmp_path / "machine")
    page, attempt = name_the_initiator_and_add_an_attempt(m)
    assert text_lines(attempt) < text_lines(page), "the attempt page replaces the driver's main page"
    no_fault(m)
    m.stop()
    names = [v.data for v in varstore.VarStore(m.config.vars).variables() if v.name == "I_NAME"]
    assert names and names[0].rstrip(b"\0") == INITIATOR.encode(), "the driver keeps the initiator name"


@pytest.mark.deadline(360)
def test_the_attempt_page_goes_back_to_the_named_initiator(boot, tmp_path):
    m, _ = driver_machine(boot, tmp_path / "machine")
    page, _ = name_the_initiator_and_add_an_attempt(m)
    # The back row returns to the main page, which still shows the name.
    key(m, "Return")
    assert text_lines(m.settle()) == text_lines(page)
