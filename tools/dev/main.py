"""Entry of ./dev: one sub-command a module, each with add_arguments(parser) and run(args)."""

import argparse
import importlib
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import common  # noqa: E402
import packages  # noqa: E402

COMMANDS = {
    "build": "build the firmware image and the host tests",
    "test": "run the tests: host (GoogleTest under sanitizers), qemu (the shipped image), tools",
    "run": "boot the product in QEMU",
    "lint": "check formatting, include direction, clang-tidy and the Python tools",
    "fuzz": "run the fuzzers of the parsers of outside bytes",
    "bench": "measure the budgets and write build/bench.json",
    "random": "random use of the whole setup on the host, under the sanitizers, or in QEMU (--qemu)",
    "capsule": "build an update image (.CAP) of the firmware with a given version",
    "shots": "renew the pictures of docs/ from a walkthrough of setup in QEMU",
}


def main(argv):
    # The command modules import Debian's python3 modules (PIL for the screen), so the packages come first.
    try:
        packages.ensure()
    except common.DevError as error:
        print(f"dev: {error}", file=sys.stderr)
        return 1
    parser = argparse.ArgumentParser(prog="./dev", description="The one developer command of the setup driver.")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND")
    modules = {}
    for name, summary in COMMANDS.items():
        module_name = "cmd_" + name
        if not (Path(__file__).parent / (module_name + ".py")).exists():
            continue
        module = importlib.import_module(module_name)
        sub = commands.add_parser(name, help=summary, description=module.__doc__)
        module.add_arguments(sub)
        modules[name] = module
    args = parser.parse_args(argv)
    if args.command is None:
        parser.print_help()
        return 2
    try:
        return modules[args.command].run(args) or 0
    except common.DevError as error:
        print(f"dev: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
