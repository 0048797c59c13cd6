"""elf2pe against a tiny image linked the way the firmware is, read back as a PE loader would."""

import importlib.util
import shutil
import struct
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
spec = importlib.util.spec_from_file_location("elf2pe", ROOT / "tools" / "elf2pe.py")
elf2pe = importlib.util.module_from_spec(spec)
spec.loader.exec_module(elf2pe)

# Pointers in initialised data become RELATIVE relocations; the table spans a page boundary
# so that the base relocations need two blocks.
FIXTURE = r"""
static char text[] = "fixture";
__attribute__((used, aligned(4096))) char* pointers[600] = {text, text + 1, [599] = text + 2};
__attribute__((ms_abi)) unsigned long long EfiMain(void* image, void* table) { return (unsigned long long)pointers[599]; }
"""

PACKAGES = bytes(range(16)) + struct.pack("<I", 24) + struct.pack("<I", (0xDF << 24) | 4)


@pytest.fixture(scope="module")
def elf(tmp_path_factory):
    if not shutil.which("clang-16") or not shutil.which("ld.lld-16"):
        pytest.skip("clang-16 and lld-16 are needed")
    folder = tmp_path_factory.mktemp("elf2pe")
    (folder / "fixture.c").write_text(FIXTURE)
    subprocess.run(["clang-16", "--target=x86_64-unknown-none-elf", "-fpie", "-mno-red-zone", "-O1", "-c",
                    "fixture.c", "-o", "fixture.o"], cwd=folder, check=True)
    subprocess.run(["ld.lld-16", "-static", "-pie", "--no-dynamic-linker", "-z", "separate-loadable-segments",
                    "-z", "norelro", "--image-base=0x1000", "-e", "EfiMain", "fixture.o", "-o", "fixture.elf"],
                   cwd=folder, check=True)
    return (folder / "fixture.elf").read_bytes()


def pe_sections(pe):
    """Headers and sections (name, rva, virtual size, bytes as loaded) of a PE32+ image."""
    assert pe[:2] == b"MZ"
    header = struct.unpack_from("<I", pe, 0x3C)[0]
    assert pe[header:header + 4] == b"PE\0\0"
    machine, count, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", pe, header + 4)
    optional = header + 24
    magic, = struct.unpack_from("<H", pe, optional)
    entry, = struct.unpack_from("<I", pe, optional + 16)
    image_base, = struct.unpack_from("<Q", pe, optional + 24)
    subsystem, = struct.unpack_from("<H", pe, optional + 68)
    directories = [struct.unpack_from("<II", pe, optional + 112 + 8 * i) for i in range(16)]
    sections = {}
    for index in range(count):
        name, vsize, rva, raw_size, pointer = struct.unpack_from("<8sIIII", pe, optional + optional_size + 40 * index)
        data = pe[pointer:pointer + min(raw_size, vsize)] if raw_size else b""
        sections[name.rstrip(b"\0").decode()] = (rva, vsize, data + bytes(vsize - len(data)))
    return dict(machine=machine, magic=magic, entry=entry, image_base=image_base, subsystem=subsystem,
                directories=directories, sections=sections)


def read_rva(pe, rva, size):
    for start, vsize, data in pe["sections"].values():
        if start <= rva and rva + size <= start + vsize:
            return data[rva - start:rva - start + size]
    raise AssertionError(f"RVA {rva:#x} is in no section")


def test_segments_relocations_and_hii_resource(elf):
    entry, segments, slots = elf2pe.read_elf(elf)
    pe = pe_sections(elf2pe.convert(elf, "driver", PACKAGES))
    assert (pe["machine"], pe["magic"], pe["subsystem"], pe["image_base"], pe["entry"]) == (0x8664, 0x20B, 11, 0, entry)
    for segment in segments:
        assert any(rva == segment.vaddr and vsize == segment.memsz for rva, vsize, _ in pe["sections"].values())

    # Every slot holds its target's RVA, and the base relocations name exactly those slots.
    rva, size = pe["directories"][5]
    blocks = read_rva(pe, rva, size)
    relocated = []
    offset = 0
    while offset < len(blocks):
        page, block_size = struct.unpack_from("<II", blocks, offset)
        for item in struct.unpack_from(f"<{(block_size - 8) // 2}H", blocks, offset + 8):
            if item >> 12 == 10:
                relocated.append(page + (item & 0xFFF))
            else:
                assert item == 0
        offset += block_size
    assert len(slots) >= 3 and sorted(relocated) == slots
    targets = {struct.unpack("<Q", read_rva(pe, slot, 8))[0] for slot in slots}
    assert read_rva(pe, min(targets), 8) == b"fixture\0"

    # The walk a loader makes: root -> named "HII" -> first -> first -> data entry.
    base, _ = pe["directories"][2]
    tree = pe["sections"][".rsrc"][2]

    def first_entry(offset):
        named, ids = struct.unpack_from("<HH", tree, offset + 12)
        assert named + ids == 1
        return struct.unpack_from("<II", tree, offset + 16)

    name, child = first_entry(0)
    length, = struct.unpack_from("<H", tree, name & 0x7FFFFFFF)
    assert tree[(name & 0x7FFFFFFF) + 2:(name & 0x7FFFFFFF) + 2 + 2 * length].decode("utf-16-le") == "HII"
    _, child = first_entry(child & 0x7FFFFFFF)
    _, leaf = first_entry(child & 0x7FFFFFFF)
    assert not leaf & 0x80000000
    data_rva, data_size = struct.unpack_from("<II", tree, leaf)
    assert read_rva(pe, data_rva, data_size) == PACKAGES and base == pe["sections"][".rsrc"][0]


def patch_first_relocation(elf, kind):
    """The image with its first RELA entry's type replaced, as a symbolic relocation would be."""
    data = bytearray(elf)
    section_headers, = struct.unpack_from("<Q", data, 0x28)
    entry_size, count = struct.unpack_from("<HH", data, 0x3A)
    for index in range(count):
        kind_of_section, = struct.unpack_from("<I", data, section_headers + index * entry_size + 4)
        if kind_of_section == 4:  # SHT_RELA
            offset, = struct.unpack_from("<Q", data, section_headers + index * entry_size + 24)
            struct.pack_into("<Q", data, offset + 8, kind)
            return bytes(data)
    raise AssertionError("the fixture has no RELA section")


@pytest.mark.parametrize("damage, message", [
    (lambda elf: (patch_first_relocation(elf, 1), None), "relocation of type 1"),
    (lambda elf: (elf, PACKAGES + bytes(4)), "says it has 24 bytes but the file has 28"),
    (lambda elf: (elf[:16] + b"\x02\x00" + elf[18:], None), "position-independent executable"),
])
def test_refuses_what_a_loader_would_misread(elf, damage, message):
    image, packages = damage(elf)
    with pytest.raises(elf2pe.ConversionError, match=message):
        elf2pe.convert(image, "application", packages)
