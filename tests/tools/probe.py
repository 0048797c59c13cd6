"""Small UEFI programs built on the spot and run under OVMF, to prove that firmware itself
accepts what the tools write. They speak on the debug console port."""

import shutil
import subprocess
from pathlib import Path

SOURCES = Path(__file__).parent / "efi_probe"
OVMF_CODE = Path("/usr/share/OVMF/OVMF_CODE_4M.fd")
OVMF_VARS = Path("/usr/share/OVMF/OVMF_VARS_4M.fd")


def missing():
    """What the probes need and the machine lacks."""
    absent = [name for name in ("clang-16", "lld-link-16", "qemu-system-x86_64") if shutil.which(name) is None]
    return absent + [str(path) for path in (OVMF_CODE, OVMF_VARS) if not path.exists()]


def compile_efi(source, output, subsystem, defines=(), include=None):
    """A freestanding PE32+ image from one C file: clang's Windows target already speaks the
    UEFI calling convention."""
    objects = output.with_suffix(".obj")
    flags = ["--target=x86_64-unknown-windows", "-ffreestanding", "-fno-stack-protector", "-mno-red-zone",
             "-mno-stack-arg-probe", "-O2", "-c", *defines]
    if include:
        flags.append(f"-I{include}")
    subprocess.run(["clang-16", *flags, str(source), "-o", str(objects)], check=True, timeout=120)
    subprocess.run(["lld-link-16", f"/subsystem:{subsystem}", "/entry:EfiMain", "/nodefaultlib",
                    f"/out:{output}", str(objects)], check=True, timeout=120)


def embed(path, name, data):
    """A C include that defines `name` as the given bytes, 16-aligned."""
    path.write_text(f"__attribute__((aligned(16))) static const unsigned char {name}[] = {{"
                    + ",".join(map(str, data)) + "};\n")


def run(application, folder, prefixes):
    """Boots OVMF with the application as its kernel and returns the debug-console lines
    that start with one of `prefixes`. The application powers the machine off."""
    shutil.copy(OVMF_VARS, folder / "vars.fd")
    log = folder / "debug.log"
    subprocess.run(["qemu-system-x86_64", "-M", "q35", "-m", "256", "-display", "none", "-no-reboot", "-net", "none",
                    "-drive", f"if=pflash,format=raw,readonly=on,file={OVMF_CODE}",
                    "-drive", f"if=pflash,format=raw,file={folder / 'vars.fd'}",
                    "-kernel", str(application),
                    "-debugcon", f"file:{log}", "-global", "isa-debugcon.iobase=0x402"],
                   check=True, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return [line for line in log.read_bytes().decode("latin-1").splitlines() if line.startswith(prefixes)]
