"""Random use of the whole graphical setup.

On the host, under the sanitizers: seeded streams of keys and pointer actions over the board's
pages, in as many sessions as it takes. Fails on a crash, a hang, a leak, or a setting changed
outside a save. The events are shared out over the seeds, which run side by side; each seed's
output goes to build/random/seed-N.log (or --logs), a line a session. The runner is built
optimised in a tree of its own (build/random-host), still under both sanitizers: unoptimised,
the same stream costs about four times as long.

With --qemu, the shipped board and driver in QEMU: one seeded stream (2,000 events unless
--events says otherwise) of keys, pointer moves, clicks, double clicks and wheel turns, each
sent once the screen has answered the one before. Setup is entered again whenever the stream
leaves it (a save and its reset, an exit, a boot that finds nothing). Fails on a processor
exception or an assertion in the logs, on a machine that no longer answers, and on a machine
that no longer boots into setup after the run. Prints the deepest stack use that the driver's
stack gauge logged. The events, the logs and the last screen stay in build/random/qemu-seed-N/.
"""

import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import cmd_build
import common
import sources

sys.path.insert(0, str(common.ROOT / "tools"))


def add_arguments(parser):
    parser.add_argument("--events", type=int,
                        help="events in all, shared out over the seeds (default: a million; 2,000 with --qemu)")
    parser.add_argument("--seed", type=int, action="append",
                        help="a seed to run (may be given again; default: 1 up to the number of jobs, 1 with --qemu)")
    parser.add_argument("--qemu", action="store_true", help="drive the shipped image in QEMU instead of the host build")
    parser.add_argument("--logs", help="folder for the host run's logs (default: build/random)")
    parser.add_argument("--screens", action="store_true",
                        help="fold every step's screen into a digest that the logs show, to compare two builds")


def run(args):
    if args.qemu:
        failed = [seed for seed in (args.seed or [1]) if not run_qemu(seed, args.events or 2_000)]
        if failed:
            raise common.DevError("random use in QEMU failed (seeds " + ", ".join(map(str, failed)) + ")")
        return
    run_host(args.events or 1_000_000, args.seed, args.logs, args.screens)


# The host target at -O1 with the sanitizers: the checks of the test build at a quarter of its
# cost. No code of ours depends on the build type.
RANDOM_BUILD = common.BUILD / "random-host"


def build_runner():
    sources.ensure()
    if not (RANDOM_BUILD / "build.ninja").exists():
        common.step("configuring random-host")
        common.run(["cmake", "-G", "Ninja", "-S", str(common.ROOT), "-B", str(RANDOM_BUILD),
                    "-DCMAKE_BUILD_TYPE=Debug", "-DCMAKE_C_FLAGS_DEBUG=-g -O1", "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1",
                    "-DSETUP_TARGET=host", f"-DSETUP_SOURCES_DIR={common.SOURCES}", "-DCMAKE_C_COMPILER=clang-16",
                    "-DCMAKE_CXX_COMPILER=clang++-16", "-DCMAKE_C_COMPILER_LAUNCHER=ccache",
                    "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"], quiet=True)
    common.step("building random-host")
    common.run(["cmake", "--build", str(RANDOM_BUILD), "--target", "whole_random", "--", "-j", common.jobs()])
    return RANDOM_BUILD / "tests" / "host" / "whole" / "whole_random"


def run_host(events, seeds, logs=None, screens=False):
    program = build_runner()
    jobs = int(common.jobs())
    seeds = seeds or list(range(1, jobs + 1))
    each = max(1, -(-events // len(seeds)))
    logs = Path(logs) if logs else common.BUILD / "random"
    logs.mkdir(parents=True, exist_ok=True)
    common.step(f"{len(seeds)} seeds of {each} events, {jobs} at a time; logs in {logs}")
    waiting = list(seeds)
    running = {}
    failed = []
    started = time.monotonic()
    while waiting or running:
        while waiting and len(running) < jobs:
            seed = waiting.pop(0)
            log = open(logs / f"seed-{seed}.log", "w")
            command = [str(program), "--events", str(each), "--seed", str(seed)] + (["--screens"] if screens else [])
            running[seed] = (subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT), log)
        time.sleep(1)
        for seed, (process, log) in list(running.items()):
            if process.poll() is None:
                continue
            log.close()
            del running[seed]
            text = (logs / f"seed-{seed}.log").read_text(errors="replace")
            summary = [line for line in text.splitlines() if line.startswith(f"seed {seed}:")]
            print(summary[0] if summary else f"seed {seed}: no summary (exit {process.returncode})", flush=True)
            if process.returncode != 0:
                failed.append(seed)
                print(text[-4000:], flush=True)
    print(f"{len(seeds)} seeds in {time.monotonic() - started:.0f} s, {len(failed)} failed", flush=True)
    if failed:
        raise common.DevError("random use failed (seeds " + ", ".join(map(str, failed)) + ")")


# --- QEMU -------------------------------------------------------------------------------------

WAIT_STARTED = r"setup: power-on wait of \d+ tenths of a second"
PAGES_ENTERED = r"setup: setup pages entered"
SETUP_LEFT = re.compile(r"setup: graphical setup left, reset (\d+)")
BOARD_STARTED = re.compile(r"board: reached at time stamp")
PASSWORD_PROMPT = re.compile(r"setup: password prompt")
STACK_USE = re.compile(r"stack: deepest use (?:now )?(\d+) of (\d+) bytes")
# Faults: the processor's exception dump (serial port) and any assertion or exception line.
FAULT_LINES = {"debug": re.compile(r"^.*(?:exception|assert).*$", re.I | re.M),
               "serial": re.compile(r"^.*(?:X64 Exception|ASSERT).*$", re.M)}
STACK_LIMIT = 96 << 10

# Keys a user presses in setup: the host run's keys, with F11, F12 and Shift+Tab.
KEYS = ["Up", "Down", "Right", "Left", "Home", "End", "PageUp", "PageDown",
        *[f"F{n}" for n in range(1, 13)], "Esc", "Delete", "Enter", "Tab", "Shift+Tab", "Space", "+", "-",
        "Backspace", "a", "Z", "5", "0", "y", "n"]
BUTTONS = ["left", "left", "right", "double", "wheel-up", "wheel-down"]

# Pacing: an event waits this long for the screen's first change, then for two screens this
# far apart to agree, at most SETTLE_LIMIT. The product drops type-ahead, so an event sent
# before the last one is handled would be lost.
FIRST_CHANGE = 0.4
QUIET = 0.12
SETTLE_LIMIT = 6.0
# A change within this many pixels is the pointer, a ticking clock or an animated icon, which
# never stop: it says nothing about an event having been handled.
SMALL_CHANGE = 64 * 64
# Events in a row that change neither the screen nor the log before the machine is asked
# whether it still answers (a pointer move draws the cursor).
SILENT_EVENTS = 25
ANSWER_TIMEOUT = 20.0
# A screenshot of every so many events is kept, to see where the stream went.
SHOT_EVERY = 100


def changed_much(first, second):
    from qemu import screen

    box = screen.changed_box(first, second)
    return box is not None and (box[2] - box[0]) * (box[3] - box[1]) > SMALL_CHANGE


def random_events(seed, count):
    """The stream of a seed: the same events in the same order on every run."""
    generator = random.Random(seed)
    events = []
    for _ in range(count):
        kind = generator.randrange(10)
        if kind < 6:
            events.append(("key", generator.choice(KEYS)))
        elif kind < 8:
            events.append(("move", generator.randrange(1024), generator.randrange(768)))
        else:
            events.append(("button", generator.choice(BUTTONS)))
    return events


class QemuRun:
    def __init__(self, machine, events_log, shots):
        self.machine = machine
        self.shots = shots
        self.events_log = events_log
        self.entries = 0
        self.resets = 0
        self.outside_resets = 0
        self.answered = 0
        self.last_shot = None
        self.mark = 0

    # --- the machine's answers ------------------------------------------------------------

    def log_since(self, mark):
        return self.machine.log_text()[mark:]

    def screenshot(self):
        self.last_shot = self.machine.screenshot()
        return self.last_shot

    def pace(self):
        """Waits for the screen to answer the last event; True when it changed more than a
        little."""
        before = self.last_shot or self.screenshot()
        end = time.monotonic() + FIRST_CHANGE
        shot = before
        while time.monotonic() < end:
            time.sleep(0.05)
            shot = self.screenshot()
            if changed_much(before, shot):
                break
        else:
            return False
        end = time.monotonic() + SETTLE_LIMIT
        while time.monotonic() < end:
            time.sleep(QUIET)
            following = self.screenshot()
            if not changed_much(shot, following):
                break
            shot = following
        return True

    def still_answers(self):
        """A pointer move somewhere else must change the screen, or the log must grow."""
        from qemu import screen

        before = self.screenshot()
        size = self.machine.log_mark()
        for x, y in ((100, 700), (900, 100), (512, 384)):
            self.machine.move_pointer(x, y)
            end = time.monotonic() + ANSWER_TIMEOUT / 3
            while time.monotonic() < end:
                time.sleep(0.2)
                if screen.differs(before, self.screenshot()) or self.machine.log_mark() != size:
                    return True
        return False

    # --- setup ----------------------------------------------------------------------------

    def enter_setup(self, after):
        """From a power-on flow that started after `after`: DEL at its wait, then the pages. An
        event sent while the machine restarted may have asked for setup already."""
        self.machine.wait_for_log(WAIT_STARTED, 180, after=after)
        if not re.search(PAGES_ENTERED, self.log_since(after)):
            self.machine.press("Delete", changes=False)
        self.machine.wait_for(lambda: PASSWORD_PROMPT.search(self.log_since(after))
                              or re.search(PAGES_ENTERED, self.log_since(after)), 150, "setup's pages or a password prompt")
        if PASSWORD_PROMPT.search(self.log_since(after)):
            raise AssertionError("setup asks for a password that the random stream set; it cannot be entered again")
        self.entries += 1
        self.mark = self.machine.log_mark()
        self.screenshot()

    def back_into_setup(self, left):
        """After setup was left (the match of its line): whatever follows, into setup again."""
        start = self.mark + left.end()
        if left.group(1) != "0":
            self.resets += 1
        end = time.monotonic() + 40
        while time.monotonic() < end:
            text = self.log_since(start)
            reset = BOARD_STARTED.search(text)
            if reset:
                return self.enter_setup(start + reset.start())
            if re.search(PAGES_ENTERED, text):
                self.entries += 1
                self.mark = self.machine.log_mark()
                self.screenshot()
                return None
            time.sleep(0.5)
        # The flow went on to boot and waits somewhere outside setup: a reset from outside.
        self.outside_resets += 1
        return self.enter_setup(self.machine.reset())

    # --- events ---------------------------------------------------------------------------

    def send(self, event):
        kind = event[0]
        qmp = self.machine.qmp
        if kind == "key":
            qmp.send_key(event[1])
        elif kind == "move":
            self.machine.move_pointer(event[1], event[2])
        elif event[1] == "double":
            for _ in range(2):
                qmp.button("left", True)
                qmp.button("left", False)
        else:
            qmp.button(event[1], True)
            qmp.button(event[1], False)

    def run(self, events):
        self.enter_setup(0)
        silent = 0
        for index, event in enumerate(events):
            print(index, *event, file=self.events_log, flush=True)
            size = self.machine.log_mark()
            self.send(event)
            changed = self.pace() or self.machine.log_mark() != size
            since = self.log_since(self.mark)
            left = SETUP_LEFT.search(since)
            reset = BOARD_STARTED.search(since)
            if left or reset:
                what = f"setup left, reset {left.group(1)}" if left else "reset from inside setup"
                print(f"# {what}", file=self.events_log, flush=True)
                if left:
                    self.back_into_setup(left)
                else:
                    self.resets += 1
                    self.enter_setup(self.mark + reset.start())
                silent = 0
                continue
            self.answered += 1 if changed else 0
            if index % SHOT_EVERY == 0:
                self.last_shot.save(self.shots / f"event-{index:05}.png")
            silent = 0 if changed else silent + 1
            if silent >= SILENT_EVENTS:
                if not self.still_answers():
                    raise AssertionError(f"the machine stopped answering after event {index}")
                silent = 0

    def boots_again(self):
        """A reset from outside, the power-on flow and setup once more, drawn and still."""
        from qemu import screen

        self.enter_setup(self.machine.reset())
        self.machine.wait_for_screen(screen.guest_drew, 30, "setup's first screen")
        self.pace()


def fault_lines(machine):
    lines = []
    for log, pattern in FAULT_LINES.items():
        lines += [f"{log}: {line}" for line in pattern.findall(machine.log_text(log))]
    return lines


def run_qemu(seed, count):
    cmd_build.build(("firmware",))
    from qemu import faults, launcher
    from qemu.machine import Machine

    folder = common.BUILD / "random" / f"qemu-seed-{seed}"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    sockets = tempfile.mkdtemp(prefix="qmp-")
    config = launcher.product_config(folder / "state", display="none",
                                     qmp=[f"{sockets}/main.sock", f"{sockets}/spare.sock"])
    launcher.prepare_state(config)
    events = random_events(seed, count)
    common.step(f"seed {seed}: {count} events in QEMU; events, logs and the last screen in {folder}")
    # Every wait ends: the whole run has a deadline of its own, a few seconds an event.
    machine = Machine(config, deadline=time.monotonic() + 900 + 4 * count)
    failure = None
    started = time.monotonic()
    elapsed = None
    with open(folder / "events.txt", "w") as events_log:
        (folder / "shots").mkdir()
        qemu_run = QemuRun(machine, events_log, folder / "shots")
        try:
            machine.start()
            qemu_run.run(events)
            elapsed = time.monotonic() - started
            # The gauge logs within a second of going deeper.
            time.sleep(2)
            qemu_run.boots_again()
        except Exception as error:  # noqa: BLE001 - the machine's own waits fail as AssertionError
            failure = f"{type(error).__name__}: {error}"
        finally:
            elapsed = elapsed or time.monotonic() - started
            machine.save_results(folder)
            machine.stop()
            shutil.rmtree(sockets, ignore_errors=True)
    found = fault_lines(machine)
    if found:
        failure = failure or "faults in the logs"
        print("\n".join(found[:40]), flush=True)
        print("\n".join(faults.explain_logs(machine.log_text("serial"), machine.log_text(), launcher.FIRMWARE)))
    uses = [int(match.group(1)) for match in STACK_USE.finditer(machine.log_text())]
    deepest = max(uses, default=None)
    if deepest is None:
        failure = failure or "the stack gauge logged nothing"
    elif deepest >= STACK_LIMIT:
        failure = failure or f"the stack went {deepest} bytes deep, {STACK_LIMIT} at most"
    sent = sum(1 for line in (folder / "events.txt").read_text().splitlines() if not line.startswith("#"))
    print(f"seed {seed}: {sent} of {count} events in {elapsed:.0f} s ({sent / max(elapsed, 1):.2f} a second), "
          f"{qemu_run.answered} of them answered on the screen or in the log, "
          f"{qemu_run.entries} setup entries, {qemu_run.resets} resets from inside, {qemu_run.outside_resets} from "
          f"outside; deepest stack use {deepest} of {STACK_LIMIT} bytes allowed", flush=True)
    if failure:
        print(f"seed {seed}: FAILED: {failure}", flush=True)
    return failure is None
