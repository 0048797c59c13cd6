"""Random use of the whole graphical setup on the host, under the sanitizers: seeded streams
of keys and pointer actions over the board's pages, in as many sessions as it takes. Fails on
a crash, a hang, a leak, or a setting changed outside a save. The events are shared out over
the seeds, which run side by side; each seed's output goes to build/random/seed-N.log."""

import subprocess
import time

import cmd_build
import common


def add_arguments(parser):
    parser.add_argument("--events", type=int, default=1_000_000,
                        help="events in all, shared out over the seeds (default: a million)")
    parser.add_argument("--seed", type=int, action="append",
                        help="a seed to run (may be given again; default: 1 up to the number of jobs)")


def run(args):
    cmd_build.build(("host",))
    program = common.HOST_BUILD / "tests" / "host" / "whole" / "whole_random"
    jobs = int(common.jobs())
    seeds = args.seed or list(range(1, jobs + 1))
    each = max(1, -(-args.events // len(seeds)))
    logs = common.BUILD / "random"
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
            command = [str(program), "--events", str(each), "--seed", str(seed)]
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
