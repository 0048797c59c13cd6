"""Builds the firmware, then an update image of it (".CAP") that names the given version: the
setup volume and, nested in an LZMA-compressed volume, the board's flash driver, which checks
and writes it. A version 4100 image is build/capsules/Q4100.CAP unless --out says otherwise."""

import re
from pathlib import Path

import cmd_build
import common

BUILD_SETTINGS = common.ROOT / "driver" / "settings.cmake"


def add_arguments(parser):
    parser.add_argument("--version", required=True, help="four digits, e.g. 4100 for version 41.00")
    parser.add_argument("--model", help="board model the image is for (default: the build's own)")
    parser.add_argument("--date", default="01/02/2027", help="build date the image names, MM/DD/YYYY")
    parser.add_argument("--out", type=Path, help="the file to write (default build/capsules/Q<version>.CAP)")


def build_setting(name):
    match = re.search(rf'set\({name} "([^"]*)"', BUILD_SETTINGS.read_text())
    if not match:
        raise common.DevError(f"{name} is not in {BUILD_SETTINGS}")
    return match.group(1)


def run(args):
    if not re.fullmatch(r"\d{4}", args.version):
        raise common.DevError(f"--version {args.version}: four digits, please")
    cmd_build.build(("firmware",))
    common.need_tool("xz", "xz-utils")
    out = args.out or common.BUILD / "capsules" / f"Q{args.version}.CAP"
    common.run([common.PYTHON, str(common.ROOT / "tools" / "capsule.py"),
                "--volume", str(common.FIRMWARE_BUILD / "setup.fv"),
                "--flash-driver", str(common.FIRMWARE_BUILD / "flash_driver.efi"),
                "--model", args.model or build_setting("SETUP_BOARD_MODEL"),
                "--version", args.version, "--date", args.date, "--out", str(out)])
