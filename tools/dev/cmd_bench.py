"""Measures the budgets that the product can be measured against today, prints each beside its
limit and writes them to build/bench.json. A budget whose screen is not built yet is listed as
not measured; it is never given a made-up figure."""

import json

import cmd_build
import common

MIB = 1024 * 1024

# Key: (limit, what it measures).
BUDGETS = {
    "full_repaint_blends": (3, "whole Advanced Mode screen, after every page has been visited"),
    "focus_move_blends": (2, "a Down key that does not scroll, to last Blt"),
    "page_open_blends": (25, "Enter to first frame of a 60-row form"),
    "setup_entry_blends": (250, "DEL to first whole frame"),
    "rows_1000_over_100": (12, "opening a 1000-row form over a 100-row form"),
    "pointer_move_pixels": (4096, "pixels sent for a pointer move over the setup background"),
    "idle_pixels": (0, "pixels sent in 10 idle seconds of setup"),
    "peak_pool_mib": (64, "after visiting every page and dialog"),
    "pool_growth_bytes": (0, "over 200 further page changes and dialogs"),
    "power_on_share": (0.10, "our entry and power-on flow over OVMF's time to reach the board"),
    "download_over_raw_tcp": (1.5, "a 16 MiB download over a bare TCP4 receive loop"),
    "driver_mib": (2.5, "the driver's PE file"),
    "volume_mib": (6, "the whole volume, uncompressed"),
}


def add_arguments(parser):
    pass


def _sizes():
    driver = common.FIRMWARE_BUILD / "setup.efi"
    volume = common.FIRMWARE_BUILD / "setup.fv"
    return {"driver_mib": driver.stat().st_size / MIB, "volume_mib": volume.stat().st_size / MIB}


def run(args):
    cmd_build.build(("firmware",))
    measured = _sizes()
    over = []
    for key, (limit, what) in BUDGETS.items():
        if key in measured:
            value = measured[key]
            verdict = "ok" if value <= limit else "OVER"
            if value > limit:
                over.append(key)
            print(f"{key:24} {value:10.3f}  (at most {limit})  {verdict}")
        else:
            print(f"{key:24} {'-':>10}  (at most {limit})  not measured: {what}")
    (common.BUILD / "bench.json").write_text(json.dumps(measured, indent=2, sort_keys=True) + "\n")
    common.step(f"wrote {common.BUILD / 'bench.json'}")
    if over:
        raise common.DevError(f"over budget: {' '.join(over)}")
