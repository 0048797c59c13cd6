"""Builds the firmware and boots it in QEMU in the foreground: a window when $DISPLAY is set,
otherwise VNC on 127.0.0.1 (the address is printed). The state folder keeps vars.fd between
runs when --state names one. Raw QEMU arguments follow `--`."""

import sys

import cmd_build
import common

sys.path.insert(0, str(common.ROOT / "tools"))

from qemu import launcher, usbdisk  # noqa: E402


def add_arguments(parser):
    launcher.add_arguments(parser)


def run(args):
    cmd_build.build(("firmware",))
    config = launcher.config_from(args, common.FIRMWARE_BUILD / "board.efi", common.FIRMWARE_BUILD / "setup.fv")
    try:
        return launcher.run_foreground(config)
    except (launcher.LaunchError, usbdisk.UsbDiskError) as error:
        raise common.DevError(str(error)) from error
