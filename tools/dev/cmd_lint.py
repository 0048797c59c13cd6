"""Checks the tree: clang-format on product and test C++, the direction of includes between
layers, clang-tidy over the host build's compile commands, and pyflakes over the Python tools."""

import json
import re
import subprocess
from concurrent.futures import ThreadPoolExecutor

import cmd_build
import common

# A layer may include itself and the layers before it, never one after it.
LAYERS = ["platform", "engine", "toolkit", "frontend", "update", "driver"]
PRODUCT_DIRS = LAYERS + ["board"]
CPP_SUFFIXES = {".h", ".cpp", ".c"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def add_arguments(parser):
    parser.add_argument("--no-tidy", action="store_true", help="skip clang-tidy (the slow part)")


def tracked_files():
    out = subprocess.run(["git", "ls-files"], cwd=common.ROOT, stdout=subprocess.PIPE, text=True, check=True).stdout
    return [common.ROOT / line for line in out.splitlines()]


def layer_of(path):
    top = path.split("/", 1)[0]
    return top if top in LAYERS or top == "board" else None


def include_problems(files):
    problems = []
    for path in files:
        relative = path.relative_to(common.ROOT).as_posix()
        own = layer_of(relative)
        if own is None or path.suffix not in CPP_SUFFIXES:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = layer_of(match.group(1))
            if target is None:
                continue
            if own == "board":
                if target not in ("platform", "board"):
                    problems.append(f"{relative}:{number}: the board includes only platform/, not {match.group(1)}")
            elif target == "board":
                problems.append(f"{relative}:{number}: the product never includes the board ({match.group(1)})")
            elif LAYERS.index(target) > LAYERS.index(own):
                problems.append(f"{relative}:{number}: {own}/ must not include {target}/ ({match.group(1)})")
    return problems


def cpp_files(files):
    roots = set(PRODUCT_DIRS) | {"tests"}
    return [f for f in files if f.suffix in CPP_SUFFIXES and f.relative_to(common.ROOT).parts[0] in roots]


def run(args):
    files = [f for f in tracked_files() if f.exists()]
    failed = False

    common.step("include direction")
    for problem in include_problems(files):
        print(problem)
        failed = True

    common.step("clang-format")
    sources = cpp_files(files)
    result = subprocess.run(["clang-format-16", "--dry-run", "-Werror", *map(str, sources)], cwd=common.ROOT)
    failed |= result.returncode != 0

    common.step("pyflakes")
    python = [str(f) for f in files if f.suffix == ".py"]
    if python:
        failed |= subprocess.run([common.PYTHON, "-m", "pyflakes", *python]).returncode != 0

    if not args.no_tidy:
        common.step("clang-tidy")
        cmd_build.build(("host",))
        database = json.loads((common.HOST_BUILD / "compile_commands.json").read_text())
        product = {str(f) for f in sources if f.relative_to(common.ROOT).parts[0] in PRODUCT_DIRS}
        units = sorted({entry["file"] for entry in database if entry["file"] in product})

        def tidy(unit):
            return subprocess.run(["clang-tidy-16", "-p", str(common.HOST_BUILD), "--quiet", unit],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

        with ThreadPoolExecutor(max_workers=int(common.jobs())) as pool:
            for unit, outcome in zip(units, pool.map(tidy, units)):
                if outcome.returncode != 0:
                    print(outcome.stdout)
                    failed = True
    if failed:
        raise common.DevError("lint found problems (see above)")
    print("lint: clean")
