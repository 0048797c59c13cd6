"""Measures the budgets that the product can be measured against today, prints each beside its
limit and writes them to build/bench.json (a flat object of key and number). A budget whose
measure is not built yet is listed as not measured, with what it waits for; it is never given
a made-up figure. docs/budgets.md records the figures and how they are taken."""

import json
import random
import re
import sys
import tempfile
import time
from pathlib import Path

import cmd_build
import common

sys.path.insert(0, str(common.ROOT / "tools"))

from qemu import launcher, varstore  # noqa: E402

MIB = 1024 * 1024

# Key: (limit, what it measures).
BUDGETS = {
    "full_repaint_blends": (3, "whole Advanced Mode screen, after every page has been visited"),
    "focus_move_blends": (2, "a Down key that does not scroll, to last Blt"),
    "page_open_blends": (25, "Enter to first frame of a 60-row form"),
    "setup_entry_blends": (250, "DEL to first whole frame"),
    "rows_1000_over_100": (12, "opening a 1000-row form over a 100-row form"),
    "pointer_move_pixels": (4096, "pixels sent for a pointer move over the setup background"),
    "idle_pixels": (0, "pixels sent in 10 idle seconds of setup, outside clock, readings and animated icons"),
    "peak_pool_mib": (64, "after visiting every page and dialog"),
    "pool_growth_bytes": (0, "over 200 further page changes and dialogs"),
    "power_on_share": (0.10, "our entry and power-on flow over OVMF's time to reach the board"),
    "download_over_raw_tcp": (1.5, "a 16 MiB download over a bare TCP4 receive loop"),
    "driver_mib": (2.5, "the driver's PE file"),
    "volume_mib": (6, "the whole volume, uncompressed"),
}

# The host run of the whole graphical setup: an optimised tree without sanitizers, apart from
# the host tests' build.
BENCH_BUILD = common.BUILD / "bench"
HOST_KEYS = ("setup_entry_blends", "focus_move_blends", "full_repaint_blends", "full_repaint_slowest_blends",
             "pointer_move_pixels", "idle_pixels", "peak_pool_mib", "blend_seconds", "pointer_move_live_pixels",
             "idle_live_pixels")
# The second run, with the bench's own form set of long forms (`whole_bench --rows`).
ROWS_KEYS = ("page_open_blends", "rows_100_open_blends", "rows_1000_open_blends", "rows_1000_over_100",
             "page_open_again_blends", "rows_1000_over_100_again", "pool_growth_bytes", "heap_growth_bytes",
             "heap_in_use_mib", "blend_seconds")

BOOT_TIMEOUT_GUID = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"
STAMP = r"(\d+)"
REACHED = re.compile(r"board: reached at time stamp " + STAMP)
RATE = re.compile(r"board: (\d+) time stamps a second")
DISPATCHING = re.compile(r"board: dispatching the setup volume at time stamp " + STAMP)
PAYLOAD = re.compile(r"payload: started at time stamp " + STAMP)
POWER_ON_DEADLINE = 300

# The download's measure: one archive of this size served by the namespace's HTTP server, fetched
# by the updater with its progress box and by the network probe's bare receive loop. Both runs
# log when the response is awaited and when its last byte came, in time-stamp counter units.
DOWNLOAD_BYTES = 16 * MIB
AWAITED = re.compile(r"HTTP response awaited at time stamp " + STAMP)
RECEIVED = re.compile(r"HTTP body of (\d+) bytes received at time stamp " + STAMP)
PROBE_BODY = re.compile(r"net probe: body of (\d+) bytes from time stamp (\d+) to (\d+)")
DOWNLOAD_DEADLINE = 600
DOWNLOAD_RUNS = 3


def add_arguments(parser):
    parser.add_argument("--no-qemu", action="store_true", help="leave out the measures that boot QEMU")


def _host_run():
    """The graphical budgets from whole_bench, which prints one "key value" line for each."""
    if not (BENCH_BUILD / "build.ninja").exists():
        common.step("configuring bench")
        common.run(["cmake", "-G", "Ninja", "-S", str(common.ROOT), "-B", str(BENCH_BUILD),
                    "-DCMAKE_BUILD_TYPE=Release", "-DSETUP_TARGET=host", "-DSETUP_SANITIZE=OFF",
                    f"-DSETUP_SOURCES_DIR={common.SOURCES}", "-DCMAKE_C_COMPILER=clang-16",
                    "-DCMAKE_CXX_COMPILER=clang++-16", "-DCMAKE_C_COMPILER_LAUNCHER=ccache",
                    "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"], quiet=True)
    common.step("building bench")
    common.run(["cmake", "--build", str(BENCH_BUILD), "--target", "whole_bench", "--", "-j", common.jobs()])
    program = BENCH_BUILD / "tests" / "bench" / "whole_bench"
    figures = _figures([str(program)], HOST_KEYS)
    rows = _figures([str(program), "--rows"], ROWS_KEYS)
    rows["rows_blend_seconds"] = rows.pop("blend_seconds")
    figures.update(rows)
    return figures


def _figures(command, keys):
    """The "key value" lines that one run of whole_bench printed for `keys`."""
    output = common.run(command, quiet=True).stdout
    figures = {}
    for line in output.splitlines():
        key, _, value = line.partition(" ")
        if key in keys:
            figures[key] = float(value)
    missing = [key for key in keys if key not in figures]
    if missing:
        run = " ".join(command[1:]) or "the default run"
        raise common.DevError(f"whole_bench ({run}) printed no {' '.join(missing)}:\n{output[-4000:]}")
    return figures


def _sizes():
    driver = common.FIRMWARE_BUILD / "setup.efi"
    volume = common.FIRMWARE_BUILD / "setup.fv"
    return {"driver_mib": driver.stat().st_size / MIB, "volume_mib": volume.stat().st_size / MIB}


def _wait_for(config, qemu, pattern, deadline, poll):
    """The first match of pattern in the debug log and the host time it was seen."""
    while time.monotonic() < deadline:
        if config.debug_log.exists():
            found = pattern.search(config.debug_log.read_text(errors="replace"))
            if found:
                return found, time.monotonic()
        if not qemu.alive():
            raise common.DevError(f"QEMU ended before {pattern.pattern!r}; see {config.debug_log}")
        time.sleep(poll)
    raise common.DevError(f"no {pattern.pattern!r} within {POWER_ON_DEADLINE} s; see {config.debug_log}")


def _power_on(folder):
    """The board and the setup volume with a time-out of 0, booting the payload from a disk.

    OVMF's part is host time from QEMU's start until the board's first line shows in the debug
    log (polled every 5 ms). Ours is time-stamp counter time, read by the board and the payload,
    from the dispatch of the setup volume (the driver's entry) to the payload's first line: the
    power-on flow up to the boot it hands over to."""
    disk = folder / "disk"
    target = disk / "EFI" / "BOOT" / "BOOTX64.EFI"
    target.parent.mkdir(parents=True)
    target.write_bytes((common.FIRMWARE_BUILD / "payload.efi").read_bytes())
    config = launcher.product_config(folder / "state", display="none", extra=[
        "-drive", f"if=none,id=bootdisk,format=raw,readonly=on,file=fat:{disk}",
        "-device", "virtio-blk-pci,drive=bootdisk"])
    launcher.prepare_state(config)
    varstore.set_variable(config.vars, "BootTimeout", b"\0\0", BOOT_TIMEOUT_GUID)
    log = open(folder / "qemu.txt", "wb")
    qemu = launcher.Qemu(config, stdout=log, stderr=log)
    started = time.monotonic()
    qemu.start()
    try:
        deadline = started + POWER_ON_DEADLINE
        _, reached = _wait_for(config, qemu, REACHED, deadline, 0.005)
        payload, _ = _wait_for(config, qemu, PAYLOAD, deadline, 0.05)
        text = config.debug_log.read_text(errors="replace")
    finally:
        qemu.stop()
        log.close()
    rate = RATE.search(text)
    dispatching = DISPATCHING.search(text)
    if rate is None or dispatching is None:
        raise common.DevError(f"the board's time stamps are missing; see {config.debug_log}")
    ours = (int(payload.group(1)) - int(dispatching.group(1))) / int(rate.group(1))
    ovmf = reached - started
    common.step(f"power-on ({qemu.accel}): OVMF {ovmf:.2f} s to the board, ours {ours:.3f} s")
    return {"power_on_share": ours / ovmf, "power_on_ours_seconds": ours, "power_on_ovmf_seconds": ovmf}


def _download_ticks(log, size):
    """Time-stamp ticks from the request of the `size`-byte body to its last byte, from the debug
    log of the updater or of the network probe."""
    for found in PROBE_BODY.finditer(log):
        if int(found.group(1)) == size and int(found.group(3)) > int(found.group(2)):
            return int(found.group(3)) - int(found.group(2))
    awaited = None
    for line in log.splitlines():
        if found := AWAITED.search(line):
            awaited = int(found.group(1))
        elif (found := RECEIVED.search(line)) and int(found.group(1)) == size and awaited is not None:
            return int(found.group(2)) - awaited
    raise common.DevError(f"no {size}-byte body between two time stamps in the debug log")


def _download(folder):
    """The updater's download of a 16 MiB archive with its progress box over the same download
    by a bare TCP4 receive loop (the network probe: no box, nothing drawn between segments),
    both against the namespace's servers that the network tests use. The machine is shared with
    other work, so each side is taken DOWNLOAD_RUNS times and its quickest run counts."""
    sys.path.insert(0, str(common.ROOT / "tests" / "qemu"))
    import test_network as net  # noqa: E402  the tests' namespace, servers and key paths
    from qemu import netns  # noqa: E402

    if not netns.available():
        raise common.DevError("the download measure needs unshare, ip, dnsmasq and lighttpd")
    # Incompressible, so the archive that travels is as large as the member.
    image = random.Random(16).randbytes(DOWNLOAD_BYTES - 256)
    server = net.update_server(folder, [4100], image)
    archive = (folder / "www" / "Z2" / "bios" / "Q4100.zip").stat().st_size

    bare = []
    for run in range(DOWNLOAD_RUNS):
        probe = launcher.Config(state=folder / f"probe{run}", kernel=net.PROBE, display="none")
        launcher.prepare_state(probe)
        server.run_qemu(launcher.command(probe, launcher.accelerator()), timeout=DOWNLOAD_DEADLINE)
        bare.append(_download_ticks(probe.debug_log.read_text(errors="replace"), archive))

    state = folder / "state"
    net.enable_the_stack(server, state)
    boxed = []
    for _ in range(DOWNLOAD_RUNS):
        machine = net.boot_in_namespace(server, state, [("EnterQivUpdate", net.ENTER_UPDATE, b"\x01")])
        try:
            net.connect_by_dhcp(machine, state)
            machine.wait_for_log(r"update: index \S+: 0x0, newest 4100", 120)
            mark = len(machine.log_text())
            machine.press("enter", changes=False)
            machine.wait_for_log(rf"HTTP body of {archive} bytes received", DOWNLOAD_DEADLINE, after=mark)
            boxed.append(_download_ticks(machine.log_text()[mark:], archive))
        finally:
            machine.stop()
    common.step(f"download of {archive} bytes in time-stamp ticks: with the progress box {sorted(boxed)}, "
                f"bare loop {sorted(bare)}")
    return {"download_over_raw_tcp": min(boxed) / min(bare), "download_bytes": archive}


def run(args):
    cmd_build.build(("firmware",))
    measured = _sizes()
    measured.update(_host_run())
    if not args.no_qemu:
        with tempfile.TemporaryDirectory(prefix="bench-") as folder:
            measured.update(_power_on(Path(folder)))
        with tempfile.TemporaryDirectory(prefix="bench-") as folder:
            measured.update(_download(Path(folder)))
    over = []
    for key, (limit, what) in BUDGETS.items():
        if key in measured:
            value = measured[key]
            verdict = "ok" if value <= limit else "OVER"
            if value > limit:
                over.append(key)
            print(f"{key:24} {value:10.3f}  (at most {limit})  {verdict}")
        else:
            print(f"{key:24} {'-':>10}  (at most {limit})  not measured: {what}; left out by --no-qemu")
    (common.BUILD / "bench.json").write_text(json.dumps(measured, indent=2, sort_keys=True) + "\n")
    common.step(f"wrote {common.BUILD / 'bench.json'}")
    if over:
        raise common.DevError(f"over budget: {' '.join(over)}")
