"""The network client in OVMF against real servers (dnsmasq, lighttpd) in a private network
namespace: DHCP, a DNS lookup, the update index and a zip download over HTTP."""

import io
import re
import sys
import zipfile
import zlib
from pathlib import Path

import pytest

from qemu import launcher, netns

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
