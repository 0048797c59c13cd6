"""Fixtures of the QEMU tests: a fresh machine per test, a hard deadline, results kept on failure.

    def test_something(machine):                 # the product, booted in a fresh state folder
        machine.wait_for_log(r"...", timeout=60)

    def test_other(boot):                        # any kernel / volume / variables
        m = boot(kernel=None, variables=[("Setup", GUID, data)])

    @pytest.mark.deadline(300)                   # QEMU is killed at 300 s (default 180)

Each machine has its own temp state folder and QMP socket, so tests share nothing and need
no fixed ports. When a test fails, the last screenshot, debug.log, serial.log and QEMU's
messages go to build/qemu-results/<test name>/, and processor exceptions are turned into
source lines.

The longest tests start first (the times of the last run, kept in build/qemu-durations.json;
in a fresh checkout the times recorded in tests/qemu/durations.json; else a quarter of each
deadline), so that the machines running at once finish together instead of one long test
running alone at the end.
"""

import json
import re
import shutil
import signal
import sys
import tempfile
import time
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

from qemu import faults, launcher, varstore  # noqa: E402
from qemu.machine import Machine  # noqa: E402

RESULTS = ROOT / "build" / "qemu-results"
DURATIONS = ROOT / "build" / "qemu-durations.json"
RECORDED_DURATIONS = Path(__file__).resolve().parent / "durations.json"
DEFAULT_DEADLINE = 180
# Waits end this long before the hard kill (a quarter of a short deadline), so a slow boot
# fails with its own message.
WAIT_MARGIN = 10

_MACHINES = pytest.StashKey()


class DeadlineExceeded(AssertionError):
    pass


def pytest_configure(config):
    config.addinivalue_line("markers", "deadline(seconds): kill QEMU and fail the test after this long")


def _deadline_of(item):
    marker = item.get_closest_marker("deadline")
    return float(marker.args[0]) if marker else DEFAULT_DEADLINE


def _known_durations():
    for path in (DURATIONS, RECORDED_DURATIONS):
        try:
            return json.loads(path.read_text())
        except (OSError, ValueError):
            continue
    return {}


def pytest_collection_modifyitems(config, items):
    # Every worker sorts the same way from the same file, as pytest-xdist requires.
    known = _known_durations()
    items.sort(key=lambda item: -known.get(item.nodeid, _deadline_of(item) / 4))


_measured = {}


def pytest_runtest_logreport(report):
    if report.when in ("setup", "call"):
        _measured[report.nodeid] = _measured.get(report.nodeid, 0.0) + report.duration


def pytest_sessionfinish(session):
    # The controller hears every worker's reports; the workers leave the file to it.
    if hasattr(session.config, "workerinput") or not _measured:
        return
    durations = {**_known_durations(), **{node: round(seconds, 1) for node, seconds in _measured.items()}}
    DURATIONS.parent.mkdir(parents=True, exist_ok=True)
    DURATIONS.write_text(json.dumps(durations, indent=1, sort_keys=True) + "\n")


def _results_folder(item):
    return RESULTS / re.sub(r"[^\w.-]+", "_", item.name)


def _keep_results(item, machines):
    folder = _results_folder(item)
    shutil.rmtree(folder, ignore_errors=True)
    lines = []
    for index, machine in enumerate(machines):
        target = folder if len(machines) == 1 else folder / f"machine{index + 1}"
        for path in machine.save_results(target):
            lines.append(f"kept {path}")
        lines += faults.explain_logs(machine.log_text("serial"), machine.log_text(), launcher.FIRMWARE)
    return "\n".join(lines)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    machines = item.stash.get(_MACHINES, [])
    if report.when in ("setup", "call") and report.failed and machines:
        text = _keep_results(item, machines)
        report.sections.append(("qemu results", text))
        print(f"\n{text}", file=sys.stderr)


@pytest.fixture
def boot(request, tmp_path):
    """Boots machines for this test: boot(kernel=, volume=, state=, variables=, usb=, extra=)."""
    machines = []
    request.node.stash[_MACHINES] = machines
    seconds = _deadline_of(request.node)
    hard_end = time.monotonic() + seconds
    sockets = Path(tempfile.mkdtemp(prefix="qmp-"))  # short: unix socket paths are limited

    def on_deadline(signum, frame):
        for machine in machines:
            machine.kill()
        raise DeadlineExceeded(f"test deadline of {seconds:.0f} s reached; QEMU killed")

    previous = signal.signal(signal.SIGALRM, on_deadline)
    signal.setitimer(signal.ITIMER_REAL, seconds)

    def start(kernel=None, volume=None, state=None, variables=(), usb=None, extra=(), paused=False):
        index = len(machines) + 1
        state = Path(state) if state else tmp_path / f"state{index}"
        config = launcher.Config(state=state, kernel=kernel, volume=volume, usb=usb, display="none",
                                 qmp=[sockets / f"m{index}.sock", sockets / f"m{index}-spare.sock"], extra=[*extra, *(["-S"] if paused else [])])
        launcher.prepare_state(config)
        for name, guid, data, *attributes in variables:
            varstore.set_variable(config.vars, name, data, guid, *attributes)
        machine = Machine(config, deadline=hard_end - min(WAIT_MARGIN, seconds / 4))
        machines.append(machine)
        return machine.start()

    yield start
    try:
        for machine in machines:
            machine.stop()
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
        shutil.rmtree(sockets, ignore_errors=True)


@pytest.fixture
def machine(boot):
    """The product: the board and the setup volume from build/firmware, in a fresh state."""
    return boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv")
