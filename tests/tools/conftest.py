"""Shared pieces of the build tools' tests: the tools' folder on the path, and a way to
run a tool as the build does."""

import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
TOOLS = ROOT / "tools"
sys.path.insert(0, str(TOOLS))


def run_tool(name, *args):
    """Runs tools/NAME with /usr/bin/python3 as CMake does; returns the finished process."""
    return subprocess.run(["/usr/bin/python3", str(TOOLS / name), *map(str, args)],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)


@pytest.fixture
def tool():
    return run_tool
