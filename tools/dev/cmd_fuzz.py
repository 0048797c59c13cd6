"""Builds the libFuzzer targets of the parsers of outside bytes (build/fuzz) and runs them:
all of them one after another, or only NAME, each for --seconds. Every target starts from the
seed inputs that tests/fuzz/seeds.py writes (build/fuzz/seeds/NAME) and keeps what it finds
new in build/fuzz/corpus/NAME; a crash leaves its input in build/fuzz/findings/NAME and fails
the command. A finding becomes a row in a host test. --replay runs every seed and corpus input
once instead of fuzzing (CI does this); --list names the targets; --build-only builds them."""

import re
import sys

import cmd_build
import common
import sources

FUZZ_BUILD = common.BUILD / "fuzz"
FLAGS = "-fsanitize=fuzzer-no-link"
# No parser needs more for one input: the largest picture a decoder takes is 8192 x 8192 pixels.
MALLOC_LIMIT = "-malloc_limit_mb=512"


def add_arguments(parser):
    parser.add_argument("name", nargs="?", help="only this target (fuzz_nvar, fuzz_ifr, fuzz_config, ...)")
    parser.add_argument("--seconds", type=int, default=30, help="time for each target (default 30)")
    parser.add_argument("--replay", action="store_true", help="run each seed and corpus input once, no fuzzing")
    parser.add_argument("--list", action="store_true", help="name the targets and stop")
    parser.add_argument("--build-only", action="store_true", help="build the targets and their seeds, run nothing")


def configure():
    if (FUZZ_BUILD / "build.ninja").exists():
        return
    common.step("configuring fuzz")
    common.run(["cmake", "-G", "Ninja", "-S", str(common.ROOT), "-B", str(FUZZ_BUILD),
                "-DCMAKE_BUILD_TYPE=Debug", "-DSETUP_TARGET=host", "-DSETUP_FUZZ=ON",
                f"-DSETUP_SOURCES_DIR={common.SOURCES}",
                "-DCMAKE_C_COMPILER=clang-16", "-DCMAKE_CXX_COMPILER=clang++-16",
                f"-DCMAKE_C_FLAGS={FLAGS}", f"-DCMAKE_CXX_FLAGS={FLAGS}",
                "-DCMAKE_C_COMPILER_LAUNCHER=ccache", "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"], quiet=True)


TARGET = re.compile(r"^\s*setup_(?:fuzz_target|update_fuzz)\((fuzz_\w+)", re.M)


def targets():
    """Every target that tests/fuzz's CMake files declare."""
    folder = common.ROOT / "tests" / "fuzz"
    names = set()
    for listing in folder.rglob("CMakeLists.txt"):
        names.update(TARGET.findall(listing.read_text()))
    return sorted(names)


def write_seeds():
    """The seed inputs, from the firmware build (which is built first when missing)."""
    firmware = common.BUILD / "firmware"
    if not (firmware / "flash_driver.efi").exists() or not (firmware / "generated" / "board").exists():
        cmd_build.build(("firmware",))
    seeds = FUZZ_BUILD / "seeds"
    common.run([common.PYTHON, str(common.ROOT / "tests" / "fuzz" / "seeds.py"),
                "--firmware", str(firmware), "--out", str(seeds)], quiet=True)
    return seeds


def replay(binary, inputs, findings):
    """Runs each input once; returns whether all of them passed."""
    if not inputs:
        return True
    result = common.run([str(binary), MALLOC_LIMIT, f"-artifact_prefix={findings}/", *map(str, inputs)], check=False, quiet=True)
    if result.returncode != 0:
        sys.stdout.write(result.stdout[-20000:])
    return result.returncode == 0


def run(args):
    names = targets()
    if args.list:
        print("\n".join(names))
        return
    sources.ensure()
    configure()
    if args.name:
        if args.name not in names:
            raise common.DevError(f"no fuzz target {args.name}; there are: {' '.join(names)}")
        names = [args.name]
    common.step(f"building {' '.join(names)}")
    common.run(["cmake", "--build", str(FUZZ_BUILD), "--target", *names, "--", "-j", common.jobs()])
    seeds = write_seeds()
    if args.build_only:
        return
    failed = []
    for name in names:
        corpus = FUZZ_BUILD / "corpus" / name
        findings = FUZZ_BUILD / "findings" / name
        own_seeds = seeds / name
        for folder in (corpus, findings, own_seeds):
            folder.mkdir(parents=True, exist_ok=True)
        binary = next((FUZZ_BUILD / "tests" / "fuzz").rglob(name), None)
        if binary is None:
            raise common.DevError(f"the build made no {name}")
        if args.replay:
            inputs = sorted(path for folder in (own_seeds, corpus) for path in folder.iterdir() if path.is_file())
            common.step(f"replaying {len(inputs)} inputs of {name}")
            if not replay(binary, inputs, findings):
                failed.append(name)
            continue
        common.step(f"fuzzing {name} for {args.seconds} s")
        result = common.run([str(binary), str(corpus), str(own_seeds),
                             f"-max_total_time={args.seconds}", MALLOC_LIMIT, f"-artifact_prefix={findings}/",
                             "-print_final_stats=1"], check=False)
        if result.returncode != 0:
            failed.append(name)
    if failed:
        raise common.DevError(f"fuzzing found faults in: {' '.join(failed)} (inputs in {FUZZ_BUILD / 'findings'})")
    common.step(f"no faults found: {' '.join(names)}")
