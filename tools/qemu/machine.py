"""A running board for tests: QEMU plus its QMP connection, judged from outside.

Every wait polls (screen or debug log) until a predicate holds or its time-out, which never
goes past the machine's deadline. Keys are paced: the product drops type-ahead, so each key
waits for the screen to change (or, for a key that changes nothing, a short pause). A change
counts only outside `live`, the parts of the screen that change by themselves (a clock,
readings): a tick there says nothing about a key.
"""

import re
import time
from pathlib import Path

from . import screen
from .launcher import Qemu
from .qmp import Qmp

# The line setup logs each time the focus moves to another row.
FOCUS_LINE = re.compile(r'setup: focus on "([^"\n]*)"')

# After a key that is not expected to change the screen.
KEY_PAUSE = 0.3
POLL = 0.2
SCREEN_POLL = 0.1
# The part of the screen below and right of the pointer's tip that its picture covers.
POINTER_AREA = (12, 18)


class WaitTimeout(AssertionError):
    """A wait ended without its condition; raised as a test failure."""


class MachineGone(AssertionError):
    """QEMU ended while a test still needed it."""


def _waited(started, timeout):
    waited = time.monotonic() - started
    if waited < timeout - 1:
        return f"{waited:.0f} s (cut short by the test's deadline)"
    return f"{timeout:.0f} s"


class Machine:
    def __init__(self, config, deadline=None):
        self.config = config
        self.deadline = deadline  # time.monotonic() value, or None
        self.qemu = None
        self.qmp = None
        self.last_screen = None
        # Boxes on the 1024 x 768 design that change by themselves (see screen.masked).
        self.live = ()
        self._stderr = None

    @property
    def stderr_path(self):
        return self.config.state / "qemu.stderr"

    def start(self, connect_timeout=30.0):
        self.config.state.mkdir(parents=True, exist_ok=True)
        self._stderr = open(self.stderr_path, "wb")
        self.qemu = Qemu(self.config, stdout=self._stderr, stderr=self._stderr).start()
        self.qmp = Qmp(self.config.qmp[0]).connect(self._left(connect_timeout), alive=self.qemu.alive)
        return self

    def stop(self):
        if self.qemu is None:
            return None
        if self.qmp is not None and self.qemu.alive():
            self.qmp.quit()
            try:
                self.qemu.wait(5)
            except Exception:  # noqa: BLE001 - stop() below kills it
                pass
        code = self.qemu.stop()
        if self._stderr is not None:
            self._stderr.close()
            self._stderr = None
        return code

    def kill(self):
        """Ends QEMU at once (deadline), keeping a last screenshot when a spare QMP socket
        (the config's second) answers: the main connection may be mid-command."""
        if self.qemu is None or not self.qemu.alive():
            return
        if len(self.config.qmp) > 1:
            try:
                with Qmp(self.config.qmp[1], timeout=3).connect(deadline=1, alive=self.qemu.alive) as spare:
                    self.last_screen = spare.screendump()
            except Exception:  # noqa: BLE001 - the kill below matters more
                pass
        self.qemu.process.kill()

    # --- time -----------------------------------------------------------------------------

    def _left(self, timeout):
        if self.deadline is None:
            return timeout
        return max(0.0, min(timeout, self.deadline - time.monotonic()))

    def _check_alive(self, what):
        if self.qemu is None or not self.qemu.alive():
            tail = self.stderr_path.read_text(errors="replace")[-2000:] if self.stderr_path.exists() else ""
            code = self.qemu.process.returncode if self.qemu else None
            raise MachineGone(f"QEMU ended (exit {code}) while {what}\n{tail}")

    def wait_for(self, condition, timeout, what):
        """Polls `condition()` until it returns something true, and returns that."""
        started = time.monotonic()
        end = started + self._left(timeout)
        while True:
            result = condition()
            if result:
                return result
            self._check_alive(f"waiting for {what}")
            if time.monotonic() >= end:
                raise WaitTimeout(f"{what} did not happen within {_waited(started, timeout)}")
            time.sleep(POLL)

    # --- screen ---------------------------------------------------------------------------

    def screenshot(self, png=None):
        self._check_alive("taking a screenshot")
        self.last_screen = self.qmp.screendump(png)
        return self.last_screen

    def wait_for_screen(self, predicate, timeout, what="the screen"):
        """Polls screenshots until `predicate(image)` holds; returns that image."""
        started = time.monotonic()
        end = started + self._left(timeout)
        while True:
            image = self.screenshot()
            if predicate(image):
                return image
            if time.monotonic() >= end:
                raise WaitTimeout(f"{what} did not appear within {_waited(started, timeout)}")
            time.sleep(SCREEN_POLL)

    def wait_for_change(self, before, timeout, what="a screen change"):
        return self.wait_for_screen(lambda image: screen.differs(before, image, self.live), timeout, what)

    def settle(self, quiet=1.0, timeout=30.0, what="the screen"):
        """Waits until nothing outside `live` has changed for `quiet` seconds; returns that
        screen. A screen that keeps changing for `timeout` fails the wait."""
        started = time.monotonic()
        end = started + self._left(timeout)
        last = self.screenshot()
        still_since = time.monotonic()
        while True:
            time.sleep(SCREEN_POLL)
            shot = self.screenshot()
            now = time.monotonic()
            if screen.differs(last, shot, self.live):
                last, still_since = shot, now
            elif now - still_since >= quiet:
                return shot
            if now >= end:
                raise WaitTimeout(f"{what} did not settle within {_waited(started, timeout)}")

    # --- debug log ------------------------------------------------------------------------

    def _log_path(self, log):
        return {"debug": self.config.debug_log, "serial": self.config.serial_log}[log]

    def log_text(self, log="debug"):
        """The debug console's text (our driver's lines), or "serial" (OVMF's console and dumps)."""
        path = self._log_path(log)
        return path.read_bytes().decode("latin-1") if path.exists() else ""

    def log_mark(self, log="debug"):
        """An offset for wait_for_log(after=...): only lines written later count."""
        path = self._log_path(log)
        return path.stat().st_size if path.exists() else 0

    def wait_for_log(self, pattern, timeout, after=0, log="debug"):
        """Polls the log until `pattern` (a regex) matches; returns the match."""
        regex = re.compile(pattern)
        started = time.monotonic()
        end = started + self._left(timeout)
        while True:
            match = regex.search(self.log_text(log), after)
            if match:
                return match
            self._check_alive(f"waiting for {pattern!r} in the {log} log")
            if time.monotonic() >= end:
                raise WaitTimeout(f"{pattern!r} did not appear in {self._log_path(log)} within {_waited(started, timeout)}")
            time.sleep(POLL)

    # --- input ----------------------------------------------------------------------------

    def press(self, key, changes=True, timeout=10.0):
        """Presses a key; with `changes`, waits for the screen to change and returns it."""
        before = self.screenshot() if changes else None
        self.qmp.send_key(key)
        if not changes:
            time.sleep(KEY_PAUSE)
            return None
        return self.wait_for_change(before, timeout, f"a screen change after {key}")

    def press_keys(self, *keys, changes=True, timeout=10.0):
        for key in keys:
            self.press(key, changes, timeout)

    def type_text(self, text, changes=True, timeout=10.0):
        """Types characters one at a time, each echoed on screen before the next."""
        for char in text:
            self.press(char, changes, timeout)

    def focused(self, after=0):
        """The row that setup last logged as focused (after the offset), or None."""
        rows = FOCUS_LINE.findall(self.log_text(), after)
        return rows[-1] if rows else None

    def focus_row(self, text, key="Down", limit=40, timeout=5.0):
        """Presses `key` until the row named `text` has the focus, at most `limit` times. Each
        press waits for the focus line it causes, so none is typed ahead; a press that moves
        nothing (the last row, or a key the product was still too busy to take) counts too."""
        for _ in range(limit):
            if self.focused() == text:
                return
            mark = self.log_mark()
            self.qmp.send_key(key)
            try:
                self.wait_for_log(FOCUS_LINE.pattern, timeout, after=mark)
            except WaitTimeout:
                continue
            # A move may pass over a row or panel first: the last line of the move counts.
            time.sleep(POLL)
        if self.focused() != text:
            raise WaitTimeout(f"{limit} presses of {key} did not reach {text!r}; the focus is on {self.focused()!r}")

    def move_pointer(self, x, y):
        self.qmp.move_pointer(x, y, self._screen_size())

    def point_at(self, x, y, timeout=5.0):
        """Moves the pointer to (x, y) and waits, up to `timeout`, until the guest has drawn
        something new where its tip now is. A button sent next then acts at that place, and a
        slow guest is never sent more moves than its tablet queue holds (QEMU folds the rest
        together, a button change with them). True when the guest answered."""
        before = self.screenshot()
        self.move_pointer(x, y)
        area = (x, y, x + POINTER_AREA[0], y + POINTER_AREA[1])
        try:
            self.wait_for_screen(lambda image: before.crop(area).tobytes() != image.crop(area).tobytes(), timeout,
                                 "the pointer")
        except WaitTimeout:
            # The pointer was already there, or the page hides it: nothing to wait for.
            return False
        return True

    def press_at(self, x, y, hold=0.3):
        """A click as a hand makes it: the pointer there first, the button held a moment."""
        self.point_at(x, y)
        self.qmp.button("left", True)
        time.sleep(hold)
        self.qmp.button("left", False)

    def drag(self, points, button="left"):
        """Presses at the first point, moves through the others, each once the guest has
        answered the one before, and lets go at the last."""
        self.point_at(*points[0])
        self.qmp.button(button, True)
        time.sleep(KEY_PAUSE)
        for x, y in points[1:]:
            self.point_at(x, y)
        time.sleep(KEY_PAUSE)
        self.qmp.button(button, False)

    def click(self, x, y, button="left"):
        self.qmp.click(x, y, self._screen_size(), button)

    def wheel(self, steps):
        self.qmp.wheel(steps)

    def _screen_size(self):
        return (self.last_screen or self.screenshot()).size

    # --- machine --------------------------------------------------------------------------

    def reset(self):
        """A guest reset: OVMF starts over and starts the board again."""
        mark = self.log_mark()
        self.qmp.system_reset()
        return mark

    def save_results(self, folder):
        """Keeps the last screenshot, both logs and QEMU's messages; returns their paths."""
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        kept = []
        image = None
        if self.qemu is not None and self.qemu.alive():
            try:
                image = self.screenshot()
            except Exception:  # noqa: BLE001 - fall back to the last one taken
                image = None
        image = image or self.last_screen
        if image is not None:
            image.save(folder / "screen.png")
            kept.append(folder / "screen.png")
        for source in (self.config.debug_log, self.config.serial_log, self.stderr_path):
            if source.exists():
                (folder / source.name).write_bytes(source.read_bytes())
                kept.append(folder / source.name)
        return kept
