"""Paths, progress lines and command running shared by the sub-commands."""

import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
SOURCES = BUILD / "sources"
FIRMWARE_BUILD = BUILD / "firmware"
HOST_BUILD = BUILD / "host"
PYTHON = "/usr/bin/python3"


class DevError(Exception):
    """A failure that ends the command with one clear line."""


def step(message):
    print(f"==> {message}", flush=True)


def run(command, cwd=None, env=None, quiet=False, check=True):
    """Runs a command; on failure shows its output (when it was kept quiet) and stops."""
    merged = dict(os.environ, **(env or {}))
    started = time.monotonic()
    if quiet:
        result = subprocess.run(command, cwd=cwd, env=merged, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    else:
        result = subprocess.run(command, cwd=cwd, env=merged)
    if check and result.returncode != 0:
        if quiet and result.stdout:
            sys.stdout.write(result.stdout[-20000:])
        raise DevError(f"{Path(command[0]).name} failed (exit {result.returncode}) after {time.monotonic() - started:.0f} s: {' '.join(map(str, command))}")
    return result


def need_tool(name, package):
    if shutil.which(name) is None:
        raise DevError(f"{name} is missing; it comes with Debian's package {package}")


def jobs():
    # A shared machine gets at most four jobs; DEV_JOBS (set by .ci/run, which has the machine
    # to itself) raises or lowers that.
    wanted = os.environ.get("DEV_JOBS", "")
    if wanted.isdigit() and int(wanted) > 0:
        return wanted
    return str(max(1, min(4, os.cpu_count() or 1)))
