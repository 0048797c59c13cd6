"""Runs the tests: host (GoogleTest under sanitizers, through ctest), qemu (the shipped image
under pytest), tools (pytest). Without a part, all three in that order; NAME selects tests
(ctest -R, pytest -k). Exits non-zero when any part fails."""

import cmd_build
import common

PARTS = ("host", "qemu", "tools")


def add_arguments(parser):
    parser.add_argument("part", nargs="?", choices=PARTS, help="only this part (default: all, in this order)")
    parser.add_argument("name", nargs="?", help="only tests whose name matches (ctest -R / pytest -k)")


def _host(name):
    cmd_build.build(("host",))
    command = ["ctest", "--test-dir", str(common.HOST_BUILD), "--output-on-failure", "--no-tests=error", "-j", "4"]
    if name:
        command += ["-R", name]
    return common.run(command, check=False).returncode == 0


def _pytest(folder, name):
    command = [common.PYTHON, "-m", "pytest", str(folder)]
    if name:
        command += ["-k", name]
    return common.run(command, cwd=common.ROOT, check=False).returncode == 0


def _qemu(name):
    cmd_build.build(("firmware",))
    return _pytest(common.ROOT / "tests" / "qemu", name)


def _tools(name):
    folder = common.ROOT / "tests" / "tools"
    if not folder.is_dir():
        common.step("no tests/tools yet")
        return True
    return _pytest(folder, name)


def run(args):
    parts = (args.part,) if args.part else PARTS
    runners = {"host": _host, "qemu": _qemu, "tools": _tools}
    failed = []
    for part in parts:
        common.step(f"testing {part}")
        if not runners[part](args.name):
            failed.append(part)
    if failed:
        raise common.DevError(f"tests failed: {' '.join(failed)}")
    common.step(f"tests passed: {' '.join(parts)}")
