"""Builds the QEMU command line of the board and runs it.

The machine: q35 with 1 GiB, OVMF in pflash (code read-only, a writable vars.fd from the state
folder), the board as `-kernel` and the setup volume beside it, a blank SATA disk on q35's own
AHCI controller (the board's first SATA port, so the dashboard names a drive), a USB controller
with keyboard and tablet, the debug console in the state folder and a QMP socket. No network
device unless the caller adds one, and then only a private namespace or restricted user
networking.

    /usr/bin/python3 tools/qemu/launcher.py [--kernel EFI] [--volume FV] [--state DIR] ...
"""

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

if __package__ in (None, ""):
    sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
    __package__ = "qemu"

from . import usbdisk  # noqa: E402
from .qmp import Qmp, QmpError  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
FIRMWARE = ROOT / "build" / "firmware"
OVMF_CODE = Path("/usr/share/OVMF/OVMF_CODE_4M.fd")
OVMF_VARS = Path("/usr/share/OVMF/OVMF_VARS_4M.fd")
QEMU = "qemu-system-x86_64"
ACCEL_CACHE = ROOT / "build" / "qemu" / "accel.json"


class LaunchError(Exception):
    pass


@dataclass
class Config:
    state: Path
    kernel: Path | None = None
    volume: Path | None = None
    usb: Path | None = None
    # "window", "vnc" (-display none plus VNC on 127.0.0.1) or "none".
    display: str = "vnc"
    qmp: list = field(default_factory=list)
    accel: str | None = None
    memory_mib: int = 1024
    extra: list = field(default_factory=list)
    # The blank disk on the first AHCI port, for a machine that runs the product (with a volume).
    sata: bool = True

    @property
    def vars(self):
        return self.state / "vars.fd"

    @property
    def debug_log(self):
        return self.state / "debug.log"

    @property
    def serial_log(self):
        return self.state / "serial.log"

    @property
    def usb_image(self):
        return self.state / "usb.img"

    @property
    def flash(self):
        return self.state / "flash.img"

    @property
    def sata_image(self):
        return self.state / "sata.img"

    @property
    def has_sata(self):
        return self.sata and self.volume is not None


def product_config(state, **options):
    """The shipped board and volume from build/firmware."""
    return Config(state=Path(state), kernel=FIRMWARE / "board.efi", volume=FIRMWARE / "setup.fv", **options)


def display_for(headless):
    return "window" if os.environ.get("DISPLAY") and not headless else "vnc"


def prepare_state(config):
    """Creates the state folder; a missing vars.fd starts as OVMF's empty store."""
    config.state.mkdir(parents=True, exist_ok=True)
    if not config.vars.exists():
        shutil.copyfile(OVMF_VARS, config.vars)
        config.vars.chmod(0o644)
    for path in (config.kernel, config.volume):
        if path is not None and not Path(path).is_file():
            raise LaunchError(f"{path} is missing; build it first (./dev build firmware)")
    if config.volume is not None:
        refresh_flash(config)
    if config.has_sata and not config.sata_image.exists():
        # Sparse: the disk takes no room on the host until the guest writes to it.
        with open(config.sata_image, "wb") as image:
            image.truncate(SATA_SIZE)


FLASH_SIZE = 16 << 20
# 1 GiB, which the dashboard shows as "1.0GB".
SATA_SIZE = 1 << 30


def refresh_flash(config):
    """The flash chip keeps what the updater wrote, until the build makes a new volume."""
    built = Path(config.volume).read_bytes()
    digest = hashlib.sha256(built).hexdigest()
    stamp = config.state / "flash.source"
    if config.flash.exists() and stamp.exists() and stamp.read_text().strip() == digest:
        return
    if len(built) > FLASH_SIZE:
        raise LaunchError(f"{config.volume} is larger than the {FLASH_SIZE >> 20} MiB flash")
    config.flash.write_bytes(built + b"\xff" * (FLASH_SIZE - len(built)))
    stamp.write_text(digest + "\n")


def _volume_args(config):
    # The emulated flash chip: a raw virtio disk that starts with the setup volume.
    if not config.volume:
        return []
    args = ["-drive", f"if=none,id=flash,format=raw,file={config.flash}",
            "-device", "virtio-blk-pci,drive=flash"]
    if config.has_sata:
        # q35 has its AHCI controller built in at 00:1f.2; ide.0 is its first port.
        args += ["-drive", f"if=none,id=sata0,format=raw,file={config.sata_image}",
                 "-device", "ide-hd,drive=sata0,bus=ide.0"]
    return args


def command(config, accel):
    args = [QEMU, "-M", "q35", "-m", str(config.memory_mib), "-nodefaults", "-vga", "std",
            "-accel", accel,
            "-drive", f"if=pflash,format=raw,unit=0,readonly=on,file={OVMF_CODE}",
            "-drive", f"if=pflash,format=raw,unit=1,file={config.vars}",
            "-device", "qemu-xhci,id=xhci",
            "-device", "usb-kbd,bus=xhci.0,id=keyboard",
            "-device", "usb-tablet,bus=xhci.0,id=tablet",
            "-debugcon", f"file:{config.debug_log}", "-global", "isa-debugcon.iobase=0x402",
            # OVMF's console and its processor exception dumps go to the first serial port.
            "-serial", f"file:{config.serial_log}"]
    if config.kernel:
        args += ["-kernel", str(config.kernel)]
        args += _volume_args(config)
    if config.usb is not None:
        args += ["-drive", f"if=none,id=usbstick,format=raw,file={config.usb_image}",
                 "-device", "usb-storage,bus=xhci.0,drive=usbstick,removable=on"]
    for socket_path in config.qmp:
        args += ["-qmp", f"unix:{socket_path},server=on,wait=off"]
    if config.display == "window":
        args += ["-display", "gtk"]
    else:
        args += ["-display", "none"]
        if config.display == "vnc":
            # QEMU takes the first free display from :0 to :99; query-vnc tells which.
            args += ["-vnc", "127.0.0.1:0,to=99"]
    return args + list(config.extra)


# --- accelerator ------------------------------------------------------------------------------

def _boot_id():
    try:
        return Path("/proc/sys/kernel/random/boot_id").read_text().strip()
    except OSError:
        return ""


def accelerator():
    """kvm when /dev/kvm opens and really runs OVMF, else tcg; probed once per host boot.

    Opening /dev/kvm is not enough: under some nested hypervisors KVM stops OVMF at its first
    x87 instruction with an internal error, so the probe boots OVMF for a moment.
    """
    forced = os.environ.get("SETUP_QEMU_ACCEL")
    if forced:
        return forced
    try:
        os.close(os.open("/dev/kvm", os.O_RDWR))
    except OSError:
        return "tcg"
    boot = _boot_id()
    try:
        cached = json.loads(ACCEL_CACHE.read_text())
        if cached.get("boot_id") == boot:
            return cached["accel"]
    except (OSError, ValueError, KeyError):
        pass
    accel = "kvm" if _kvm_runs_ovmf() else "tcg"
    ACCEL_CACHE.parent.mkdir(parents=True, exist_ok=True)
    ACCEL_CACHE.write_text(json.dumps({"boot_id": boot, "accel": accel}))
    return accel


def _kvm_runs_ovmf(seconds=8.0):
    """True once OVMF draws under KVM, or still runs after `seconds`; False when it stops."""
    from .screen import guest_drew

    with tempfile.TemporaryDirectory(prefix="kvm-probe-") as folder:
        config = Config(state=Path(folder), display="none", qmp=[Path(folder) / "qmp.sock"])
        prepare_state(config)
        process = subprocess.Popen(command(config, "kvm"), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            qmp = Qmp(config.qmp[0], timeout=5).connect(deadline=5, alive=lambda: process.poll() is None)
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                if qmp.status() != "running":
                    return False
                if guest_drew(qmp.screendump()):
                    return True
                time.sleep(0.1)
            return True
        except QmpError:
            return False
        finally:
            process.kill()
            process.wait()


# --- running ----------------------------------------------------------------------------------

class Qemu:
    """One QEMU process: started with `start`, ended with `stop`, which always reaps it."""

    def __init__(self, config, stdout=None, stderr=None):
        self.config = config
        self.process = None
        self.accel = None
        self._stdout = stdout
        self._stderr = stderr

    def start(self):
        prepare_state(self.config)
        if self.config.usb is not None:
            usbdisk.create(self.config.usb_image, self.config.usb)
        self.accel = self.config.accel or accelerator()
        self.args = command(self.config, self.accel)
        self.process = subprocess.Popen(self.args, stdin=subprocess.DEVNULL,
                                        stdout=self._stdout, stderr=self._stderr)
        return self

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def wait(self, timeout=None):
        return self.process.wait(timeout)

    def stop(self, grace=5.0):
        """Ends QEMU (SIGTERM, then SIGKILL) and copies the USB stick's changes back."""
        if self.process is None:
            return None
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(grace)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        code = self.process.returncode
        self.sync_usb()
        return code

    def sync_usb(self):
        if self.config.usb is not None and self.config.usb_image.exists():
            for name in usbdisk.copy_back(self.config.usb_image, self.config.usb):
                print(f"usb: copied back {name}", flush=True)
            self.config.usb = None  # once only


def run_foreground(config):
    """Runs QEMU until it ends; Ctrl-C ends it too. Returns QEMU's exit status."""
    control = Path(tempfile.mkdtemp(prefix="setup-qmp-")) / "launcher.sock"
    config.qmp = [control, *config.qmp]
    qemu = Qemu(config)
    qemu.start()
    print(f"qemu: {' '.join(qemu.args)}", flush=True)
    print(f"qemu: state in {config.state}, debug log {config.debug_log}", flush=True)
    try:
        with Qmp(control).connect(alive=qemu.alive) as qmp:
            address = qmp.vnc_address()
            if address:
                print(f"qemu: VNC display at {address}", flush=True)
        return qemu.wait()
    except QmpError as error:
        if qemu.alive():
            raise LaunchError(str(error)) from error
        return qemu.process.returncode
    except KeyboardInterrupt:
        return 130
    finally:
        qemu.stop()
        shutil.rmtree(control.parent, ignore_errors=True)


def add_arguments(parser):
    parser.add_argument("--headless", action="store_true", help="no window even when $DISPLAY is set (VNC only)")
    parser.add_argument("--state", type=Path, help="state folder (vars.fd, the flash disk flash.img); default: a fresh temp folder")
    parser.add_argument("--usb", type=Path, help="a host folder that the guest sees as a FAT32 USB stick; changes are copied back")
    parser.add_argument("--qmp", type=Path, action="append", default=[], help="also serve QMP on this unix socket")
    parser.add_argument("qemu_args", nargs="*", help="after --: raw QEMU arguments")


def config_from(args, kernel, volume):
    state = args.state if args.state else Path(tempfile.mkdtemp(prefix="setup-state-"))
    return Config(state=state.resolve(), kernel=kernel, volume=volume,
                  usb=args.usb.resolve() if args.usb else None,
                  display=display_for(args.headless), qmp=[p.resolve() for p in args.qmp],
                  extra=args.qemu_args)


def main(argv):
    parser = argparse.ArgumentParser(description="Boot OVMF with an EFI application and a volume.")
    parser.add_argument("--kernel", type=Path, help="EFI application started before booting (default: none)")
    parser.add_argument("--volume", type=Path, help="setup volume written to the flash disk")
    add_arguments(parser)
    args = parser.parse_args(argv)
    try:
        return run_foreground(config_from(args, args.kernel, args.volume))
    except (LaunchError, usbdisk.UsbDiskError) as error:
        print(f"launcher: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
