"""A QMP client over a unix socket: commands, events, keys, the tablet and screen dumps.

Every call has a deadline. Events that arrive while a command waits for its reply are kept,
so a test can ask afterwards whether the guest reset or shut down.
"""

import json
import os
import socket
import tempfile
import time
from pathlib import Path

from PIL import Image

from . import keys

# The usb-tablet reports absolute positions in 0..0x7fff on both axes.
TABLET_MAX = 0x7FFF


class QmpError(Exception):
    """QEMU refused a command, went away, or did not answer in time."""


class Qmp:
    def __init__(self, path, timeout=10.0):
        self.path = str(path)
        self.timeout = timeout
        self.events = []
        self._socket = None
        self._buffer = b""

    # --- connection -----------------------------------------------------------------------

    def connect(self, deadline=15.0, alive=None):
        """Connects, retrying while QEMU creates the socket; `alive()` False stops early."""
        end = time.monotonic() + deadline
        last = None
        while True:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                sock.connect(self.path)
                break
            except OSError as error:
                sock.close()
                last = error
            if alive is not None and not alive():
                raise QmpError(f"QEMU ended before its QMP socket {self.path} answered")
            if time.monotonic() >= end:
                raise QmpError(f"no QMP at {self.path} within {deadline:.0f} s: {last}")
            time.sleep(0.05)
        self._socket = sock
        self._buffer = b""
        # An event (a RESUME of the machine starting) can come before the greeting: skip events.
        ends = time.monotonic() + self.timeout
        greeting = self._read_message(ends)
        while "event" in greeting and "QMP" not in greeting:
            greeting = self._read_message(ends)
        if "QMP" not in greeting:
            raise QmpError(f"unexpected QMP greeting: {greeting}")
        self.command("qmp_capabilities")
        return self

    def close(self):
        if self._socket is not None:
            self._socket.close()
            self._socket = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- messages -------------------------------------------------------------------------

    def _read_message(self, end):
        while b"\n" not in self._buffer:
            left = end - time.monotonic()
            if left <= 0:
                raise QmpError("QMP did not answer in time")
            self._socket.settimeout(left)
            try:
                chunk = self._socket.recv(65536)
            except socket.timeout:
                continue
            except OSError as error:
                raise QmpError(f"QMP connection failed: {error}") from error
            if not chunk:
                raise QmpError("QEMU closed the QMP connection")
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, timeout=None, **arguments):
        if self._socket is None:
            raise QmpError("not connected")
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        try:
            self._socket.sendall(json.dumps(message).encode() + b"\n")
        except OSError as error:
            raise QmpError(f"QMP send failed: {error}") from error
        end = time.monotonic() + (timeout or self.timeout)
        while True:
            reply = self._read_message(end)
            if "event" in reply:
                self.events.append(reply)
                continue
            if "error" in reply:
                error = reply["error"]
                raise QmpError(f"{name}: {error.get('class')}: {error.get('desc')}")
            if "return" in reply:
                return reply["return"]

    def wait_event(self, name, timeout):
        """Returns the first event called `name` (kept or new) and forgets it."""
        end = time.monotonic() + timeout
        while True:
            for index, event in enumerate(self.events):
                if event["event"] == name:
                    return self.events.pop(index)
            try:
                reply = self._read_message(end)
            except QmpError:
                if time.monotonic() >= end:
                    raise QmpError(f"no {name} event within {timeout:.0f} s") from None
                raise
            if "event" in reply:
                self.events.append(reply)

    # --- machine --------------------------------------------------------------------------

    def status(self):
        return self.command("query-status")["status"]

    def system_reset(self):
        self.command("system_reset")

    def quit(self):
        """Asks QEMU to end; it may close the socket before answering."""
        try:
            self.command("quit")
        except QmpError:
            pass
        self.close()

    def vnc_address(self):
        info = self.command("query-vnc")
        if not info.get("enabled"):
            return None
        return f"{info['host']}:{info['service']}"

    # --- keyboard -------------------------------------------------------------------------

    def send_key(self, name, hold_ms=50):
        """Presses one key or chord: "F2", "Enter", "Shift+Tab", "a", "Ctrl+Alt+Delete"."""
        qcodes = keys.chord(name)
        self.command("send-key", keys=[{"type": "qcode", "data": q} for q in qcodes], **{"hold-time": hold_ms})

    def key_event(self, name, down):
        """One raw key transition, for holding a key down across other events."""
        (qcode,) = keys.chord(name)
        self.command("input-send-event",
                     events=[{"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": qcode}}}])

    # --- pointer (usb-tablet) -------------------------------------------------------------

    @staticmethod
    def tablet_value(position, extent):
        """Maps a pixel position in 0..extent-1 to the tablet's 0..0x7fff."""
        if extent < 2:
            raise ValueError("the screen needs at least two pixels on each axis")
        position = min(max(position, 0), extent - 1)
        return round(position * TABLET_MAX / (extent - 1))

    def move_pointer(self, x, y, screen=(1024, 768)):
        width, height = screen
        self.command("input-send-event", events=[
            {"type": "abs", "data": {"axis": "x", "value": self.tablet_value(x, width)}},
            {"type": "abs", "data": {"axis": "y", "value": self.tablet_value(y, height)}},
        ])

    def button(self, button, down):
        self.command("input-send-event", events=[{"type": "btn", "data": {"down": down, "button": button}}])

    def click(self, x, y, screen=(1024, 768), button="left"):
        self.move_pointer(x, y, screen)
        self.button(button, True)
        self.button(button, False)

    def wheel(self, steps):
        """Turns the wheel: positive steps scroll up, negative down."""
        button = "wheel-up" if steps > 0 else "wheel-down"
        for _ in range(abs(steps)):
            self.button(button, True)
            self.button(button, False)

    # --- screen ---------------------------------------------------------------------------

    def screendump(self, png=None):
        """Returns the screen as an RGB image; also writes it as PNG when `png` is given."""
        handle, ppm = tempfile.mkstemp(suffix=".ppm", prefix="screen-")
        os.close(handle)
        try:
            self.command("screendump", filename=ppm)
            with Image.open(ppm) as image:
                image.load()
                screen = image.convert("RGB")
        finally:
            os.unlink(ppm)
        if png is not None:
            Path(png).parent.mkdir(parents=True, exist_ok=True)
            screen.save(png)
        return screen
