"""Builds build/firmware (setup.efi, setup.fv, board.efi) and build/host (the host tests).
Missing Debian packages are installed and the libraries' sources unpacked first."""

import common
import sources

TARGETS = ("firmware", "host")


def add_arguments(parser):
    parser.add_argument("target", nargs="?", choices=TARGETS, help="only this toolchain (default: both)")


def configure(target):
    build = common.BUILD / target
    if (build / "build.ninja").exists():
        return
    common.step(f"configuring {target}")
    args = ["cmake", "-G", "Ninja", "-S", str(common.ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=" + ("MinSizeRel" if target == "firmware" else "Debug"),
            f"-DSETUP_SOURCES_DIR={common.SOURCES}",
            "-DCMAKE_C_COMPILER_LAUNCHER=ccache", "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"]
    if target == "firmware":
        args.append(f"-DCMAKE_TOOLCHAIN_FILE={common.ROOT / 'cmake' / 'firmware-toolchain.cmake'}")
    else:
        args += ["-DSETUP_TARGET=host", "-DCMAKE_C_COMPILER=clang-16", "-DCMAKE_CXX_COMPILER=clang++-16"]
    common.run(args, quiet=True)


def build(targets=TARGETS):
    sources.ensure()
    for target in targets:
        configure(target)
        common.step(f"building {target}")
        common.run(["cmake", "--build", str(common.BUILD / target), "--", "-j", common.jobs()])


def run(args):
    build((args.target,) if args.target else TARGETS)
