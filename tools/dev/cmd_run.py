"""Builds the firmware and boots it in QEMU in the foreground: a window when $DISPLAY is set,
otherwise VNC on 127.0.0.1 (the address is printed). The state folder keeps vars.fd between
runs when --state names one. Without --usb the guest gets a stick with the board's payload.
Raw QEMU arguments follow `--`."""

import shutil
import sys
from pathlib import Path

import cmd_build
import common

sys.path.insert(0, str(common.ROOT / "tools"))

from qemu import launcher, netns, usbdisk  # noqa: E402


def add_arguments(parser):
    launcher.add_arguments(parser)
    parser.add_argument("--update-server", type=Path, metavar="DIR",
                        help="serve DIR over HTTP as the update server, with DHCP and DNS, in a private network "
                             "namespace with the guest; nothing leaves it")


def run(args):
    cmd_build.build(("firmware",))
    config = launcher.config_from(args, common.FIRMWARE_BUILD / "board.efi", common.FIRMWARE_BUILD / "setup.fv")
    if config.usb is None:
        # Without a stick of the user's, the machine gets a copy of the board's payload stick,
        # so that a first run has something to boot.
        stick = config.state / "payload_stick"
        if not stick.exists():
            shutil.copytree(common.FIRMWARE_BUILD / "payload_stick", stick)
        config.usb = stick
    if args.update_server:
        return run_with_update_server(config, args.update_server.resolve())
    try:
        return launcher.run_foreground(config)
    except (launcher.LaunchError, usbdisk.UsbDiskError) as error:
        raise common.DevError(str(error)) from error


def run_with_update_server(config, root):
    if not netns.available():
        raise common.DevError("--update-server needs unshare, ip, dnsmasq and lighttpd (./dev installs them)")
    try:
        launcher.prepare_state(config)
        # The stick is made before QEMU starts and what the guest wrote to it (a downloaded
        # image, say) is copied back after it ends, as without the update server.
        if config.usb is not None:
            usbdisk.create(config.usb_image, config.usb)
    except (launcher.LaunchError, usbdisk.UsbDiskError) as error:
        raise common.DevError(str(error)) from error
    server = netns.UpdateServer(root, config.state / "net")
    print(f"update server: {netns.HOST_NAME} at {netns.SERVER_ADDRESS}, serving {root}", flush=True)
    print(f"update server: logs in {server.state}", flush=True)
    try:
        return server.run_qemu(launcher.command(config, launcher.accelerator()))
    finally:
        if config.usb is not None and config.usb_image.exists():
            for name in usbdisk.copy_back(config.usb_image, config.usb):
                print(f"usb: copied back {name}", flush=True)
