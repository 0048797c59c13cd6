"""Random use of the whole graphical setup on the host, under the sanitizers: a seeded stream
of keys and pointer actions over the board's pages, in as many sessions as it takes. Fails on
a crash, a hang, a leak, or a setting changed outside a save."""

import cmd_build
import common


def add_arguments(parser):
    parser.add_argument("--events", type=int, default=1_000_000, help="events to feed (default: a million)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the stream (default: 1)")


def run(args):
    cmd_build.build(("host",))
    program = common.HOST_BUILD / "tests" / "host" / "whole" / "whole_random"
    result = common.run([str(program), "--events", str(args.events), "--seed", str(args.seed)], check=False)
    if result.returncode != 0:
        raise common.DevError(f"random use failed (seed {args.seed})")
