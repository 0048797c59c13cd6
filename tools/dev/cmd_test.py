"""Runs the tests: host (GoogleTest under sanitizers, through ctest), qemu (the shipped image
under pytest), tools (pytest). Without a part, all three in that order; NAME selects tests
(ctest -R, pytest -k); --pytest=ARG passes ARG on to pytest (qemu and tools), e.g.
--pytest=--durations=30. Exits non-zero when any part fails."""

import cmd_build
import common

PARTS = ("host", "qemu", "tools")


def add_arguments(parser):
    parser.add_argument("part", nargs="?", choices=PARTS, help="only this part (default: all, in this order)")
    parser.add_argument("name", nargs="?", help="only tests whose name matches (ctest -R / pytest -k)")
    parser.add_argument("--pytest", action="append", default=[], metavar="ARG",
                        help="pass ARG on to pytest, as --pytest=ARG (repeatable)")


def _host(name, _pytest_args):
    cmd_build.build(("host",))
    command = ["ctest", "--test-dir", str(common.HOST_BUILD), "--output-on-failure", "--no-tests=error", "-j", common.jobs()]
    if name:
        command += ["-R", name]
    return common.run(command, check=False).returncode == 0


def _pytest(folder, name, pytest_args, workers=1):
    command = [common.PYTHON, "-m", "pytest", str(folder), *pytest_args]
    if workers > 1:
        command += ["-n", str(workers)]
    if name:
        command += ["-k", name]
    return common.run(command, cwd=common.ROOT, check=False).returncode == 0


def _qemu(name, pytest_args):
    cmd_build.build(("firmware",))
    # Each machine has its own state folder and sockets, so several run at once; more than
    # four at once make the timing of the pointer and key tests unreliable.
    return _pytest(common.ROOT / "tests" / "qemu", name, pytest_args, workers=max(1, min(4, int(common.jobs()) // 2)))


def _tools(name, pytest_args):
    folder = common.ROOT / "tests" / "tools"
    if not folder.is_dir():
        common.step("no tests/tools yet")
        return True
    return _pytest(folder, name, pytest_args)


def run(args):
    parts = (args.part,) if args.part else PARTS
    runners = {"host": _host, "qemu": _qemu, "tools": _tools}
    failed = []
    for part in parts:
        common.step(f"testing {part}")
        if not runners[part](args.name, args.pytest):
            failed.append(part)
    if failed:
        raise common.DevError(f"tests failed: {' '.join(failed)}")
    common.step(f"tests passed: {' '.join(parts)}")
