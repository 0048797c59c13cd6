"""A host folder as a FAT32 USB stick image, made and read back with mtools (no root, no mounts)."""

import filecmp
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

MIB = 1024 * 1024
# FAT32 needs at least 65525 clusters; 64 MiB of 512-byte sectors leaves room for that.
MINIMUM_MIB = 64
# mtools checks the geometry of floppies; an image file has none.
_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="0")


class UsbDiskError(Exception):
    pass


def _mtools(*args):
    result = subprocess.run(list(args), env=_ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise UsbDiskError(f"{' '.join(args)} failed: {result.stdout.strip()}")
    return result.stdout


def _content_bytes(folder):
    return sum(path.stat().st_size for path in Path(folder).rglob("*") if path.is_file())


def create(image, folder, label="SETUPUSB"):
    """Writes a fresh FAT32 image of `folder`, twice its content plus room, at least 64 MiB."""
    folder = Path(folder)
    if not folder.is_dir():
        raise UsbDiskError(f"{folder} is not a folder")
    size_mib = max(MINIMUM_MIB, (2 * _content_bytes(folder)) // MIB + 32)
    image = Path(image)
    image.unlink(missing_ok=True)
    with open(image, "wb") as handle:
        handle.truncate(size_mib * MIB)
    sectors = size_mib * MIB // 512
    _mtools("mformat", "-i", str(image), "-F", "-T", str(sectors), "-h", "64", "-s", "32", "-v", label, "::")
    entries = sorted(folder.iterdir())
    if entries:
        _mtools("mcopy", "-s", "-p", "-m", "-Q", "-i", str(image), *map(str, entries), "::/")


def read_out(image, destination):
    """Copies every file of the image into `destination`."""
    _mtools("mcopy", "-s", "-n", "-m", "-Q", "-i", str(image), "::/*", str(destination))


def copy_back(image, folder):
    """Copies files that the guest changed or made into `folder`; returns their relative names.

    Files the guest deleted stay on the host: losing a host file to a guest bug is worse.
    """
    folder = Path(folder)
    changed = []
    with tempfile.TemporaryDirectory(prefix="usb-read-") as scratch:
        listing = _mtools("mdir", "-b", "-i", str(image), "::/")
        if listing.strip():
            read_out(image, scratch)
        for path in sorted(Path(scratch).rglob("*")):
            if not path.is_file():
                continue
            relative = path.relative_to(scratch)
            target = folder / relative
            if target.is_file() and filecmp.cmp(path, target, shallow=False):
                continue
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(path, target)
            changed.append(str(relative))
    return changed
