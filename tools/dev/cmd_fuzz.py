"""Builds the libFuzzer targets of the parsers of outside bytes (build/fuzz) and runs them:
all of them one after another, or only NAME, each for --seconds. Every target keeps its corpus
in build/fuzz/corpus/NAME; a crash leaves its input in build/fuzz/findings/NAME and fails the
command. A finding becomes a row in a host test."""

import re

import common
import packages
import sources

FUZZ_BUILD = common.BUILD / "fuzz"
FLAGS = "-fsanitize=fuzzer-no-link"


def add_arguments(parser):
    parser.add_argument("name", nargs="?", help="only this target (fuzz_nvar, fuzz_ifr, fuzz_config, ...)")
    parser.add_argument("--seconds", type=int, default=30, help="time for each target (default 30)")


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


def run(args):
    packages.ensure()
    sources.ensure()
    configure()
    names = targets()
    if args.name:
        if args.name not in names:
            raise common.DevError(f"no fuzz target {args.name}; there are: {' '.join(names)}")
        names = [args.name]
    common.step(f"building {' '.join(names)}")
    common.run(["cmake", "--build", str(FUZZ_BUILD), "--target", *names, "--", "-j", common.jobs()])
    failed = []
    for name in names:
        corpus = FUZZ_BUILD / "corpus" / name
        findings = FUZZ_BUILD / "findings" / name
        corpus.mkdir(parents=True, exist_ok=True)
        findings.mkdir(parents=True, exist_ok=True)
        common.step(f"fuzzing {name} for {args.seconds} s")
        binary = next((FUZZ_BUILD / "tests" / "fuzz").rglob(name), None)
        if binary is None:
            raise common.DevError(f"the build made no {name}")
        result = common.run([str(binary), str(corpus),
                             f"-max_total_time={args.seconds}", f"-artifact_prefix={findings}/",
                             "-print_final_stats=1"], check=False)
        if result.returncode != 0:
            failed.append(name)
    if failed:
        raise common.DevError(f"fuzzing found faults in: {' '.join(failed)} (inputs in {FUZZ_BUILD / 'findings'})")
    common.step(f"no faults found: {' '.join(names)}")
