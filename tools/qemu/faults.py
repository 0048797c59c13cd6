"""Processor exceptions in the firmware's logs, turned into source lines.

OVMF's exception handler writes its dump ("!!!! X64 Exception Type - 0D(#GP ...) ...",
"RIP  - 000000003E509000, ...") to the serial port. Where an image lies comes from our own
line `image <name> loaded at 0x<hex>`, or from OVMF's "(ImageBase=...)" note that follows
the dump. The address inside the image (its RVA) is looked up in <name>.elf, or in a PE file
that carries DWARF itself, with llvm-addr2line-16.
"""

import re
import struct
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

ADDR2LINE = "llvm-addr2line-16"
_EXCEPTION = re.compile(r"X64 Exception Type - ([0-9A-Fa-f]+)\(([^)]*)\)")
_RIP = re.compile(r"\bRIP\s+-\s+([0-9A-Fa-f]+)")
_IMAGE = re.compile(r"image (\S+) loaded at 0x([0-9A-Fa-f]+)")
_OVMF_BASE = re.compile(r"ImageBase=([0-9A-Fa-f]+)")


@dataclass
class Fault:
    kind: str
    rip: int
    # Images that were loaded when it happened: name -> base. OVMF's own note has no name.
    images: dict = field(default_factory=dict)
    ovmf_base: int | None = None


def image_bases(text):
    """name -> base of every `image <name> loaded at` line; the last one of a name wins."""
    return {match.group(1): int(match.group(2), 16) for match in _IMAGE.finditer(text)}


def find_faults(text, images=None):
    """Every exception dump in `text`, with the image bases logged before it in `text`
    over those of `images` (lines from another log)."""
    images = dict(images or {})
    faults = []
    for line in text.splitlines():
        image = _IMAGE.search(line)
        if image:
            images[image.group(1)] = int(image.group(2), 16)
            continue
        exception = _EXCEPTION.search(line)
        if exception:
            faults.append(Fault(kind=f"{exception.group(1)} ({exception.group(2)})", rip=-1, images=dict(images)))
            continue
        if faults and faults[-1].rip < 0:
            rip = _RIP.search(line)
            if rip:
                faults[-1].rip = int(rip.group(1), 16)
                continue
        base = _OVMF_BASE.search(line)
        if base and faults and faults[-1].ovmf_base is None:
            faults[-1].ovmf_base = int(base.group(1), 16)
    return [fault for fault in faults if fault.rip >= 0]


# --- symbol files ------------------------------------------------------------------------------

def _elf_sections(data):
    if data[:4] != b"\x7fELF" or data[4] != 2:
        return None
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names_offset = headers[shstrndx][4]
    sections = {}
    for name, _, _, address, _, size in headers:
        end = data.index(b"\0", names_offset + name)
        sections[data[names_offset + name:end].decode()] = (address, size)
    return sections


def _pe_layout(data):
    """(ImageBase, SizeOfImage, {section name: RVA}) of a PE32+ file, or None."""
    if data[:2] != b"MZ":
        return None
    pe, = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        return None
    image_base, = struct.unpack_from("<Q", data, optional + 24)
    image_size, = struct.unpack_from("<I", data, optional + 56)
    table = optional + optional_size
    sections = {}
    for index in range(count):
        raw_name, _, rva = struct.unpack_from("<8sII", data, table + index * 40)
        sections[raw_name.rstrip(b"\0").decode(errors="replace")] = rva
    return image_base, image_size, sections


@dataclass
class SymbolFile:
    path: Path
    # Address in `path` of RVA 0, and the image's size when known.
    bias: int
    span: int | None


def symbol_file(name, folder):
    """<name>.elf with the bias its PE twin implies (RVA = ELF address when there is none),
    else <name>.efi when that PE carries DWARF of its own."""
    folder = Path(folder)
    elf, pe = folder / f"{name}.elf", folder / f"{name}.efi"
    pe_layout = _pe_layout(pe.read_bytes()) if pe.is_file() else None
    if elf.is_file():
        sections = _elf_sections(elf.read_bytes()) or {}
        bias = 0
        if pe_layout and ".text" in sections and ".text" in pe_layout[2]:
            bias = sections[".text"][0] - pe_layout[2][".text"]
        ends = [address + size for address, size in sections.values() if address]
        span = pe_layout[1] if pe_layout else (max(ends) - bias if ends else None)
        return SymbolFile(elf, bias, span)
    if pe_layout and any(section.startswith(("/", ".debug")) for section in pe_layout[2]):
        return SymbolFile(pe, pe_layout[0], pe_layout[1])
    return None


def source_line(path, address):
    result = subprocess.run([ADDR2LINE, "-f", "-C", "-i", "-p", "-e", str(path), hex(address)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.stdout.strip()


def explain(fault, folder):
    """One paragraph: the exception, which image and offset, and the source line."""
    lines = [f"processor exception {fault.kind} at RIP 0x{fault.rip:x}"]
    candidates = sorted(((base, name) for name, base in fault.images.items() if base <= fault.rip), reverse=True)
    for base, name in candidates:
        symbols = symbol_file(name, folder)
        if symbols is None:
            lines.append(f"  in {name}+0x{fault.rip - base:x}? no {name}.elf in {folder}")
            continue
        if symbols.span is not None and fault.rip - base >= symbols.span:
            continue
        address = fault.rip - base + symbols.bias
        lines.append(f"  {name}+0x{fault.rip - base:x} = {symbols.path.name} 0x{address:x}: {source_line(symbols.path, address)}")
        return "\n".join(lines)
    if fault.ovmf_base is not None:
        lines.append(f"  in an image at 0x{fault.ovmf_base:x} (+0x{fault.rip - fault.ovmf_base:x}) that logged no name")
    else:
        lines.append("  outside every image that logged its base")
    return "\n".join(lines)


def explain_logs(serial_text, debug_text, folder):
    """Explains every fault in either log; image lines may be in either."""
    bases = image_bases(debug_text)
    faults = find_faults(serial_text, bases) + find_faults(debug_text)
    return [explain(fault, folder) for fault in faults]
