"""The network client in OVMF against real servers (dnsmasq, lighttpd) in a private network
namespace: DHCP, a DNS lookup, the update index and a zip download over HTTP."""

import io
import random
import re
import subprocess
import sys
import tempfile
import uuid
import zipfile
import zlib
from pathlib import Path

import pytest

from qemu import launcher, netns, varstore
from qemu.machine import Machine, WaitTimeout
from qemu.qmp import Qmp

PROBE = launcher.FIRMWARE / "tests" / "qemu" / "probes" / "net" / "net_probe.efi"

pytestmark = pytest.mark.skipif(not netns.available(), reason="unshare, ip, dnsmasq or lighttpd missing")


def publish(root, versions, image):
    index = ""
    for version in versions:
        index += f"<version>\t{version}\r\n<release-date>  05/09/2027\r\n<path>  /Z2/bios/Q{version}.zip\r\n"
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr(f"Q{version}.CAP", image)
        (root / "Z2" / "bios").mkdir(parents=True, exist_ok=True)
        (root / "Z2" / "bios" / f"Q{version}.zip").write_bytes(archive.getvalue())
    # The same archive with one bit of its CRC flipped.
    good = (root / "Z2" / "bios" / f"Q{versions[0]}.zip").read_bytes()
    corrupt = bytearray(good)
    corrupt[14] ^= 1
    (root / "Z2" / "bios" / "corrupt.zip").write_bytes(bytes(corrupt))
    folder = root / "pub" / "PEXU" / "mb" / "idx" / "Z2"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "MORVA-Q110-K.idx").write_text(index)


@pytest.mark.deadline(240)
def test_dhcp_dns_index_and_download_through_ovmf(tmp_path):
    image = bytes((i * 7919 + (i >> 5)) & 0xFF for i in range(1 << 20))
    root = tmp_path / "www"
    publish(root, [4100, 4050], image)
    config = launcher.Config(state=tmp_path / "state", kernel=PROBE, display="none")
    launcher.prepare_state(config)
    args = launcher.command(config, launcher.accelerator())
    server = netns.UpdateServer(root, tmp_path / "net")
    server.run_qemu(args, timeout=200)
    log = config.debug_log.read_text(errors="replace")
    assert "net probe: dhcp EFI_SUCCESS 10.0.2." in log, log
    assert "net probe: dns EFI_SUCCESS 10.0.2.1" in log, log
    assert "net probe: index EFI_SUCCESS 4100 /Z2/bios/Q4100.zip" in log, log
    assert f"download EFI_SUCCESS {len(image)} bytes crc {zlib.crc32(image):08x}" in log, log
    assert "net probe: corrupt EFI_CRC_ERROR" in log, log
    assert "net probe: missing EFI_NOT_FOUND" in log, log
    assert "net probe: again EFI_SUCCESS" in log, log
    assert "net probe: PASS" in log, log


@pytest.mark.deadline(240)
def test_a_silent_dns_server_ends_the_lookup(tmp_path):
    root = tmp_path / "www"
    publish(root, [4100], b"image")
    config = launcher.Config(state=tmp_path / "state", kernel=PROBE, display="none")
    launcher.prepare_state(config)
    server = netns.UpdateServer(root, tmp_path / "net", dns=False)
    server.run_qemu(launcher.command(config, launcher.accelerator()), timeout=200)
    log = config.debug_log.read_text(errors="replace")
    assert "net probe: dhcp EFI_SUCCESS" in log, log
    assert re.search(r"net probe: dns EFI_(TIMEOUT|ICMP_ERROR|PORT_UNREACHABLE)", log), log
    assert "net probe: FAIL" in log, log


PPPOE_PROBE = launcher.FIRMWARE / "tests" / "qemu" / "probes" / "net" / "pppoe_probe.efi"
PEER = Path(__file__).with_name("pppoe_peer.py")


def run_pppoe(tmp_path, *peer_args):
    config = launcher.Config(state=tmp_path / "state", kernel=PPPOE_PROBE, display="none")
    launcher.prepare_state(config)
    args = launcher.command(config, launcher.accelerator())
    peer_log = tmp_path / "peer.log"
    peer = " ".join([sys.executable, str(PEER), "tap0", str(peer_log), *peer_args])
    server = netns.UpdateServer(None, tmp_path / "net", servers=[peer])
    server.run_qemu(args, timeout=150)
    log = config.debug_log.read_text(errors="replace")
    # Nothing the firmware printed, on either console, holds the password.
    assert "s3cret" not in log + config.serial_log.read_text(errors="replace")
    return log, peer_log.read_text()


@pytest.mark.deadline(200)
@pytest.mark.parametrize("auth", ["pap", "chap", "none"])
def test_pppoe_reaches_an_open_ipcp(tmp_path, auth):
    log, peer = run_pppoe(tmp_path, "--auth", auth)
    assert "pppoe probe: session EFI_SUCCESS 10.64.0.2 dns 10.64.0.1" in log, log + peer
    assert "pppoe probe: PASS" in log, log
    assert "PADR with cookie" in peer and "IPCP acked" in peer and "PADT" in peer, peer
    assert "MALFORMED" not in peer, peer
    if auth != "none":
        assert f"{auth.upper()} accepted" in peer, peer


@pytest.mark.deadline(200)
@pytest.mark.parametrize("auth", ["pap", "chap"])
def test_pppoe_wrong_password_fails(tmp_path, auth):
    log, peer = run_pppoe(tmp_path, "--auth", auth, "--password", "other")
    assert "pppoe probe: session EFI_INVALID_PARAMETER" in log, log + peer
    assert "pppoe probe: FAIL" in log, log


# The internet update in the product: the board and the setup volume in the namespace, driven
# through QMP like any machine.
VOLUME = launcher.FIRMWARE / "setup.fv"
ENTER_UPDATE = uuid.UUID("96569704-FCF8-4D11-9972-95C0E1FF65B7")
NETWORK_STACK = uuid.UUID("D1405D16-7AFC-4695-BB12-41459D3695A2")
# The public resolver the update asks after DHCP (a build setting): the namespace answers there.
RESOLVER = "192.0.2.53"


class InNamespace:
    """The QEMU process of a namespace, in the shape a Machine drives."""

    def __init__(self, server, config):
        self.server = server
        self.config = config
        self.process = None

    def start(self):
        self.process = self.server.start_qemu(launcher.command(self.config, launcher.accelerator()))
        return self

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def wait(self, timeout=None):
        return self.process.wait(timeout)

    def stop(self):
        self.server.end(self.process)
        return self.process.returncode


def boot_in_namespace(server, state, variables=()):
    sockets = Path(tempfile.mkdtemp(prefix="qmp-"))
    config = launcher.Config(state=state, kernel=launcher.FIRMWARE / "board.efi", volume=VOLUME, display="none",
                             qmp=[sockets / "m.sock"], extra=["-no-reboot"])
    launcher.prepare_state(config)
    for name, guid, data in variables:
        varstore.set_variable(config.vars, name, data, guid, 3)
    machine = Machine(config)
    machine.qemu = InNamespace(server, config).start()
    machine.qmp = Qmp(config.qmp[0]).connect(60, alive=machine.qemu.alive)
    return machine


def board_capsule(tmp_path, version):
    out = tmp_path / f"Q{version}.CAP"
    subprocess.run(["/usr/bin/python3", str(launcher.ROOT / "tools" / "capsule.py"), "--volume", str(VOLUME),
                    "--flash-driver", str(launcher.FIRMWARE / "flash_driver.efi"), "--model", "QX570 Aurora",
                    "--version", str(version), "--date", "01/02/2027", "--out", str(out)],
                   check=True, stdout=subprocess.DEVNULL)
    return out.read_bytes()


# A spot of the update-method page's Next button, in the accent colour only on that page.
METHOD_NEXT = (530, 466)
ACCENT = (0x1C, 0xEC, 0xFE)


def take_internet(machine):
    """The update-method page the utility opens with: Down to the internet way, whose first Enter
    chooses it and the second takes it."""
    machine.wait_for_log(r"update: utility shown", 240)
    machine.wait_for_log(r"update: update method page shown", 30)
    machine.wait_for_screen(lambda shot: shot.convert("RGB").getpixel(METHOD_NEXT) == ACCENT, 30, "the method page")
    # Down moves the focus ring to the internet way; waiting for it to show keeps the Enter
    # from being read while the first way still has the focus.
    machine.press("down", timeout=30)
    mark = len(machine.log_text())
    machine.press("enter", changes=False)
    machine.wait_for_log(r"update: update method 2 chosen", 60, after=mark)
    machine.press("enter", changes=False)


def variable(state, name, guid):
    found = varstore.VarStore(state / "vars.fd").get(name, guid)
    return found.data if found else None


def update_server(tmp_path, versions, image, index=True, newest_path=None):
    """The namespace's servers with the board's index listing `versions` (newest first)."""
    root = tmp_path / "www"
    publish(root, versions, image)
    # The index where the board looks for it: the factory folder and the board's model.
    board_index = root / "pub" / "PEXU" / "mb" / "idx" / "AM4" / "private"
    board_index.mkdir(parents=True)
    text = (root / "pub" / "PEXU" / "mb" / "idx" / "Z2" / "MORVA-Q110-K.idx").read_text()
    if newest_path:
        text = text.replace(f"/Z2/bios/Q{versions[0]}.zip", newest_path, 1)
    if index:
        (board_index / "QX570-Aurora.idx").write_text(text)
    server = netns.UpdateServer(root, tmp_path / "net")
    dnsmasq, lighttpd = server.default_servers()
    server.servers = [f"ip addr add {RESOLVER}/32 dev tap0; {dnsmasq}", lighttpd]
    return server


def enable_the_stack(server, state):
    """The stack is off: the offer to turn it on writes the settings and resets into the updater."""
    machine = boot_in_namespace(server, state, [("EnterQivUpdate", ENTER_UPDATE, b"\x01")])
    try:
        mark = len(machine.log_text())
        take_internet(machine)
        machine.wait_for_log(r"setup: message 636/637", 30, after=mark)
        machine.press("enter", changes=False)
        machine.wait_for_log(r"update: network stack enabled; resetting into the updater", 30)
        machine.wait_for(lambda: not machine.qemu.alive(), 60, "the reset")
    finally:
        machine.stop()
    assert variable(state, "NetworkStackVar", NETWORK_STACK)[0] == 1
    assert variable(state, "EnterQivUpdate", ENTER_UPDATE) == b"\x01"


def booted_after_enabling(server, tmp_path):
    """The stack enabled (one reset into the updater), then the machine booted again."""
    state = tmp_path / "state"
    enable_the_stack(server, state)
    return state, boot_in_namespace(server, state)


def connect_by_dhcp(machine, state):
    take_internet(machine)
    machine.wait_for_log(r"update: connection page shown", 30)
    machine.screenshot().save(state / "connection.png")
    # DHCP is focused: the first Enter chooses it, the second connects.
    machine.press("enter", changes=False)
    machine.press("enter", changes=False)
    machine.wait_for_log(r"update: connection by DHCP: 0x0", 120)


@pytest.mark.deadline(600)
def test_the_whole_way_by_dhcp_enables_the_stack_downloads_flashes_and_resets(tmp_path):
    image = board_capsule(tmp_path, 4100)
    server = update_server(tmp_path, [4100, 4050], image)
    state, machine = booted_after_enabling(server, tmp_path)
    try:
        connect_by_dhcp(machine, state)
        download_and_flash(machine, state, image, "latest.png")
    finally:
        machine.stop()
    runs_after_reset(server, state, image)


# The running firmware is version 100: an index whose newest is 100 has nothing newer.
@pytest.mark.deadline(600)
@pytest.mark.parametrize("case, versions, index, newest_path, ending", [
    ("up to date", [100], True, None, 4),
    ("no index", [4100], False, None, 2),
    ("bad archive", [4100], True, "/Z2/bios/corrupt.zip", 3),
])
def test_the_internet_update_ends_with_its_message_and_the_flash_unchanged(tmp_path, case, versions, index,
                                                                           newest_path, ending):
    image = board_capsule(tmp_path, 4100)
    server = update_server(tmp_path, versions, image, index=index, newest_path=newest_path)
    state = tmp_path / "state"
    enable_the_stack(server, state)
    before = (state / "flash.img").read_bytes()
    machine = boot_in_namespace(server, state)
    try:
        connect_by_dhcp(machine, state)
        if ending == 3:
            machine.wait_for_log(r"update: index .*: 0x0, newest 4100", 60)
            machine.press("enter", changes=False)
        machine.wait_for_log(rf"update: internet update ended \({ending}\)", 120)
        machine.screenshot().save(state / "ending.png")
    finally:
        machine.stop()
    assert (state / "flash.img").read_bytes() == before


# Places on the connection page (its panels sit in the middle of the screen).
PPPOE_BUTTON = (512, 380)
FIXED_IP_BUTTON = (512, 428)
PPPOE_OK = (632, 476)
FIXED_OK = (632, 508)


def click_at(machine, place):
    """Points at a place (the pointer must move onto it first) and clicks."""
    x, y = place
    for step in (64, 0):
        before = machine.screenshot()
        machine.move_pointer(x - step, y)
        machine.wait_for_change(before, 10, "the pointer drawn where it moved")
    machine.click(x, y)


PANEL = (0x1B, 0x21, 0x27)


def open_connection_page(machine, state):
    take_internet(machine)
    machine.wait_for_log(r"update: connection page shown", 30)
    # The panel in the middle of the screen, where the utility has its folder list.
    machine.wait_for_screen(lambda shot: shot.convert("RGB").getpixel((272, 216)) == PANEL, 30, "the connection page")
    machine.screenshot().save(state / "connection.png")


def choose(machine, button, panel):
    """A connection button, pointed at and then pressed until its panel shows: the first
    press chooses it, the second confirms it."""
    mark = len(machine.log_text())
    click_at(machine, button)
    for _ in range(2):
        machine.press("enter", changes=False)
        try:
            return machine.wait_for_log(rf"update: panel {panel} shown", 5, after=mark)
        except WaitTimeout:
            continue
    machine.wait_for_log(rf"update: panel {panel} shown", 5, after=mark)


def type_fields(machine, *fields):
    """Types into the focused field and each one after it, moving on with Down."""
    for index, text in enumerate(fields):
        # An octet field starts with its 0, which takes room from the three digits.
        if text.isdigit():
            machine.press("backspace", changes=False)
        machine.type_text(text)
        if index + 1 < len(fields):
            machine.press("down", changes=False)


def download_and_flash(machine, state, image, shot):
    machine.wait_for_log(r"update: index /pub/PEXU/mb/idx/AM4/private/QX570-Aurora\.idx: 0x0, newest 4100", 120)
    machine.screenshot().save(state / shot)
    mark = len(machine.log_text())
    machine.press("enter", changes=False)
    machine.wait_for_log(rf"update: download of /Z2/bios/Q4100\.zip: 0x0, {len(image)} bytes", 240, after=mark)
    machine.wait_for_log(r"setup: message 556/", 60, after=mark)
    machine.press("enter", changes=False)
    machine.wait_for_log(r"update: the image was written; resetting", 240)
    machine.wait_for(lambda: not machine.qemu.alive(), 60, "the reset")


def runs_after_reset(server, state, image):
    flash = (state / "flash.img").read_bytes()
    assert flash[:len(image) - 4096] == image[4096:]
    machine = boot_in_namespace(server, state)
    try:
        machine.wait_for_log(r"board: firmware QX570 Aurora version 41\.00 of 01/02/2027", 240)
    finally:
        machine.stop()


@pytest.mark.deadline(900)
def test_the_whole_way_by_fixed_address_downloads_flashes_and_runs_after_the_reset(tmp_path):
    image = board_capsule(tmp_path, 4100)
    server = update_server(tmp_path, [4100, 4050], image)
    state, machine = booted_after_enabling(server, tmp_path)
    try:
        open_connection_page(machine, state)
        choose(machine, FIXED_IP_BUTTON, 702537)
        machine.wait_for_screen(lambda shot: shot.convert("RGB").getpixel((272, 184)) == PANEL, 30, "the panel")
        machine.screenshot().save(state / "fixed-empty.png")
        # Address, mask, gateway, and dnsmasq as the name server.
        type_fields(machine, "10", "0", "2", "60", "255", "255", "255", "0", "10", "0", "2", "1", "10", "0", "2", "1")
        machine.screenshot().save(state / "fixed-filled.png")
        click_at(machine, FIXED_OK)
        machine.wait_for_log(r"update: connection by fixed address: 0x0", 120)
        download_and_flash(machine, state, image, "fixed-latest.png")
    finally:
        machine.stop()
    runs_after_reset(server, state, image)


def pppoe_server(tmp_path, image, *peer_args):
    """The namespace's servers behind a PPPoE concentrator that routes the session to them."""
    server = update_server(tmp_path, [4100, 4050], image)
    dnsmasq, lighttpd = server.servers
    peer = " ".join([sys.executable, str(PEER), "tap0", str(tmp_path / "peer.log"), "--dns", netns.SERVER_ADDRESS,
                     "--forward", "tun1", *peer_args])
    # Names are answered on the session's side too.
    server.servers = [dnsmasq.replace("--interface=tap0", "--interface=tap0 --interface=tun1"), lighttpd, peer]
    return server


def connect_by_pppoe(machine, state, password="s3cret"):
    open_connection_page(machine, state)
    choose(machine, PPPOE_BUTTON, 702527)
    machine.screenshot().save(state / "pppoe-empty.png")
    type_fields(machine, "user@isp", password)
    machine.screenshot().save(state / "pppoe-filled.png")
    click_at(machine, PPPOE_OK)


@pytest.mark.deadline(900)
@pytest.mark.parametrize("auth", ["pap", "chap", "none"])
def test_the_whole_way_over_pppoe(tmp_path, auth):
    image = board_capsule(tmp_path, 4100)
    server = pppoe_server(tmp_path, image, "--auth", auth)
    state, machine = booted_after_enabling(server, tmp_path)
    try:
        connect_by_pppoe(machine, state)
        machine.wait_for_log(r"update: connection by PPPoE: 0x0", 120)
        download_and_flash(machine, state, image, "pppoe-latest.png")
    finally:
        machine.stop()
    peer = (tmp_path / "peer.log").read_text()
    assert "IPCP acked" in peer and "IPv4 from the client" in peer and "IPv4 to the client" in peer, peer
    assert "MALFORMED" not in peer, peer
    if auth != "none":
        assert f"{auth.upper()} accepted" in peer, peer
    logs = (state / "debug.log").read_text(errors="replace") + (state / "serial.log").read_text(errors="replace")
    assert "s3cret" not in logs
    runs_after_reset(server, state, image)


@pytest.mark.deadline(600)
@pytest.mark.parametrize("case", ["wrong password", "no server"])
def test_a_pppoe_connection_that_cannot_be_made_fails_with_its_message(tmp_path, case):
    image = board_capsule(tmp_path, 4100)
    server = pppoe_server(tmp_path, image, "--auth", "chap")
    if case == "no server":
        server.servers = server.servers[:2]
    state = tmp_path / "state"
    enable_the_stack(server, state)
    before = (state / "flash.img").read_bytes()
    machine = boot_in_namespace(server, state)
    try:
        connect_by_pppoe(machine, state, password="x9Fq7" if case == "wrong password" else "s3cret")
        machine.wait_for_log(r"update: connection by PPPoE: 0x8", 120)
        machine.wait_for_log(r"update: internet update ended \(1\)", 30)
        machine.screenshot().save(state / "pppoe-failed.png")
    finally:
        machine.stop()
    assert (state / "flash.img").read_bytes() == before
    logs = (state / "debug.log").read_text(errors="replace") + (state / "serial.log").read_text(errors="replace")
    assert "s3cret" not in logs and "x9Fq7" not in logs


# The download's progress box: its title row, its text row and the start of its bar.
PROGRESS_TITLE = (296, 216, 424, 240)
PROGRESS_TEXT = (280, 282, 544, 302)
PROGRESS_BAR_START = (284, 464)


def accent(pixel):
    red, green, blue = pixel[:3]
    return red < 80 and green > 200 and blue > 200


def bright_pixels(shot, box):
    rgb = shot.convert("RGB")
    x0, y0, x1, y1 = box
    return sum(1 for x in range(x0, x1) for y in range(y0, y1) if min(rgb.getpixel((x, y))) > 200)


@pytest.mark.deadline(600)
def test_the_download_box_keeps_its_title_and_text_while_it_counts(tmp_path):
    # Incompressible and large, so the box is on the screen for a while.
    image = random.Random(5).randbytes(16 << 20)
    server = update_server(tmp_path, [4100], image)
    state, machine = booted_after_enabling(server, tmp_path)
    try:
        connect_by_dhcp(machine, state)
        machine.wait_for_log(r"update: index \S+: 0x0, newest 4100", 120)
        mark = len(machine.log_text())
        machine.press("enter", changes=False)
        machine.wait_for_log(r"HTTP response awaited", 60, after=mark)
        # Once the bar has counted, the box has been updated at least once.
        counted = machine.wait_for_screen(
            lambda shot: accent(shot.convert("RGB").getpixel(PROGRESS_BAR_START)), 60, "the bar counting")
        counted.save(state / "downloading.png")
        assert bright_pixels(counted, PROGRESS_TITLE) > 50, "the box's title"
        assert bright_pixels(counted, PROGRESS_TEXT) > 50, "the box's text"
    finally:
        machine.stop()
