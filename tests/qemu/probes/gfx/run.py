"""Boots gfx.efi in QEMU over OVMF, waits for its line on the debug console, takes a
screenshot through QMP and saves it as PNG. Prints the line and the screenshot's path;
fails when the line does not come within the deadline.

    /usr/bin/python3 run.py BUILD/tests/qemu/probes/gfx/gfx.efi OUTPUT_DIR
"""

import json
import shutil
import socket
import subprocess
import sys
import time
from pathlib import Path

from PIL import Image

OVMF = Path("/usr/share/OVMF")
DEADLINE_SECONDS = 170
MARKER = "gfx probe:"


def qmp(path, commands):
    """Runs QMP commands in order on a fresh connection and returns their answers."""
    with socket.socket(socket.AF_UNIX) as connection:
        connection.settimeout(30)
        connection.connect(str(path))
        stream = connection.makefile("rw")
        json.loads(stream.readline())  # the greeting
        answers = []
        for command in [{"execute": "qmp_capabilities"}, *commands]:
            stream.write(json.dumps(command) + "\n")
            stream.flush()
            while True:
                answer = json.loads(stream.readline())
                if "event" not in answer:
                    break
            if "error" in answer:
                raise RuntimeError(f"QMP {command['execute']}: {answer['error']}")
            answers.append(answer)
        return answers


def wait_for_line(log, qemu, deadline):
    while time.monotonic() < deadline and qemu.poll() is None:
        if log.exists():
            for line in log.read_text(errors="replace").splitlines():
                if line.startswith(MARKER):
                    return line
        time.sleep(0.5)
    return None


def main(efi, output):
    output = Path(output)
    output.mkdir(parents=True, exist_ok=True)
    variables = output / "OVMF_VARS_4M.fd"
    shutil.copyfile(OVMF / "OVMF_VARS_4M.fd", variables)
    log = output / "log.txt"
    log.unlink(missing_ok=True)
    socket_path = output / "gfx.qmp"
    socket_path.unlink(missing_ok=True)
    command = ["timeout", "180", "qemu-system-x86_64", "-M", "q35", "-m", "512", "-nodefaults", "-vga", "std",
               "-display", "none",
               "-drive", f"if=pflash,format=raw,readonly=on,file={OVMF / 'OVMF_CODE_4M.fd'}",
               "-drive", f"if=pflash,format=raw,file={variables}",
               "-kernel", str(efi), "-debugcon", f"file:{log}", "-global", "isa-debugcon.iobase=0x402",
               "-qmp", f"unix:{socket_path},server,nowait"]
    print(" ".join(command), flush=True)
    started = time.monotonic()
    qemu = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        line = wait_for_line(log, qemu, started + DEADLINE_SECONDS)
        if line is None:
            print(f"no '{MARKER}' line after {time.monotonic() - started:.0f} s", file=sys.stderr)
            return 1
        print(f"{line}  ({time.monotonic() - started:.1f} s after start)")
        if "drew" not in line:
            return 1
        ppm = output / "screen.ppm"
        qmp(socket_path, [{"execute": "screendump", "arguments": {"filename": str(ppm)}}])
        png = output / "screen.png"
        Image.open(ppm).save(png)
        print(f"screenshot: {png}")
        return 0
    finally:
        if qemu.poll() is None:
            try:
                qmp(socket_path, [{"execute": "quit"}])
            except (OSError, RuntimeError):
                qemu.kill()
        qemu.wait(timeout=30)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
