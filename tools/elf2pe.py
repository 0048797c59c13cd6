#!/usr/bin/python3
"""Turns the linked firmware ELF into a PE32+ image that UEFI firmware loads.

    elf2pe.py [--subsystem application|driver] [--hii PACKAGE_LIST.bin] INPUT.elf OUTPUT.efi

The ELF is a static position-independent executable linked at 0x1000 with each segment on
its own pages (-z separate-loadable-segments). So the PE image keeps ImageBase 0 and every
RVA equals the ELF virtual address; the PE headers fill the first page. Each PT_LOAD segment
becomes one section. The only relocations allowed are R_X86_64_RELATIVE: lld leaves their
slots zero (the addend lives in the RELA entry), so each addend is written into its slot and
becomes a DIR64 base relocation. With --hii the package list is placed in a resource of type
"HII", from which the image loader installs the HII package list protocol on the image handle.
"""

import argparse
import struct
import sys

SECTION_ALIGNMENT = 0x1000
FILE_ALIGNMENT = 0x200

PT_LOAD = 1
PT_DYNAMIC = 2
PF_X, PF_W = 1, 2
DT_NULL, DT_NEEDED, DT_RELA, DT_RELASZ, DT_RELAENT = 0, 1, 7, 8, 9
DT_REL, DT_JMPREL, DT_RELR = 17, 23, 36
R_X86_64_RELATIVE = 8
EM_X86_64 = 62
ET_DYN = 3

SUBSYSTEMS = {"application": 10, "driver": 11}
IMAGE_REL_BASED_ABSOLUTE = 0
IMAGE_REL_BASED_DIR64 = 10
DIRECTORY_RESOURCE = 2
DIRECTORY_BASE_RELOCATION = 5

SCN_CODE = 0x00000020
SCN_INITIALIZED = 0x00000040
SCN_UNINITIALIZED = 0x00000080
SCN_DISCARDABLE = 0x02000000
SCN_EXECUTE = 0x20000000
SCN_READ = 0x40000000
SCN_WRITE = 0x80000000


class ConversionError(Exception):
    pass


def align(value, alignment):
    return (value + alignment - 1) & ~(alignment - 1)


class Segment:
    def __init__(self, vaddr, data, memsz, flags):
        self.vaddr = vaddr
        self.data = bytearray(data)
        self.memsz = memsz
        self.flags = flags


class Section:
    def __init__(self, name, rva, data, virtual_size, characteristics):
        self.name = name
        self.rva = rva
        self.data = bytes(data)
        self.virtual_size = virtual_size
        self.characteristics = characteristics


def read_elf(image):
    """The loadable segments and the RELATIVE relocations' slots, after checking the ELF is ours."""
    if image[:4] != b"\x7fELF" or image[4] != 2 or image[5] != 1:
        raise ConversionError("not a little-endian 64-bit ELF file")
    (e_type, e_machine, _, e_entry, e_phoff, _, _, _, e_phentsize, e_phnum) = struct.unpack_from(
        "<HHIQQQIHHH", image, 16)
    if e_machine != EM_X86_64 or e_type != ET_DYN:
        raise ConversionError(f"expected an x86-64 position-independent executable (type {e_type}, machine {e_machine})")
    segments = []
    dynamic = None
    for index in range(e_phnum):
        p_type, p_flags, p_offset, p_vaddr, _, p_filesz, p_memsz, _ = struct.unpack_from(
            "<IIQQQQQQ", image, e_phoff + index * e_phentsize)
        if p_type == PT_LOAD:
            if p_vaddr % SECTION_ALIGNMENT:
                raise ConversionError(f"segment at {p_vaddr:#x} is not page-aligned; link with -z separate-loadable-segments")
            if p_vaddr < SECTION_ALIGNMENT:
                raise ConversionError(f"segment at {p_vaddr:#x} overlaps the PE headers; link with --image-base=0x1000")
            segments.append(Segment(p_vaddr, image[p_offset:p_offset + p_filesz], p_memsz, p_flags))
        elif p_type == PT_DYNAMIC:
            dynamic = image[p_offset:p_offset + p_filesz]
    if not segments:
        raise ConversionError("the ELF file has no loadable segment")
    segments.sort(key=lambda segment: segment.vaddr)
    for before, after in zip(segments, segments[1:]):
        if before.vaddr + before.memsz > after.vaddr:
            raise ConversionError(f"segments at {before.vaddr:#x} and {after.vaddr:#x} overlap")
    return e_entry, segments, read_relocations(dynamic, segments)


def read_dynamic(dynamic):
    tags = {}
    for offset in range(0, len(dynamic) - 15, 16):
        tag, value = struct.unpack_from("<qQ", dynamic, offset)
        if tag == DT_NULL:
            break
        if tag == DT_NEEDED:
            raise ConversionError("the ELF file needs a shared library; link with -static")
        tags[tag] = value
    return tags


def locate(segments, address, size):
    """The segment whose file-backed bytes hold [address, address + size)."""
    for segment in segments:
        if segment.vaddr <= address and address + size <= segment.vaddr + len(segment.data):
            return segment
    raise ConversionError(f"relocation slot {address:#x} lies outside the initialised data of every segment")


def read_relocations(dynamic, segments):
    """Applies the RELATIVE relocations in place and answers their slots' addresses."""
    if dynamic is None:
        return []
    tags = read_dynamic(dynamic)
    for tag, name in ((DT_REL, "REL"), (DT_JMPREL, "PLT"), (DT_RELR, "RELR")):
        if tag in tags:
            raise ConversionError(f"the ELF file has {name} relocations; only RELA R_X86_64_RELATIVE is supported")
    size = tags.get(DT_RELASZ, 0)
    if size == 0:
        return []
    entry_size = tags.get(DT_RELAENT, 24)
    if entry_size != 24:
        raise ConversionError(f"unexpected RELA entry size {entry_size}")
    table = locate(segments, tags[DT_RELA], size)
    start = tags[DT_RELA] - table.vaddr
    slots = []
    for offset in range(start, start + size, entry_size):
        r_offset, r_info, r_addend = struct.unpack_from("<QQq", table.data, offset)
        kind = r_info & 0xFFFFFFFF
        if kind != R_X86_64_RELATIVE:
            raise ConversionError(f"relocation of type {kind} (symbol {r_info >> 32}) at {r_offset:#x}; "
                                  "only R_X86_64_RELATIVE can become a PE base relocation")
        segment = locate(segments, r_offset, 8)
        struct.pack_into("<Q", segment.data, r_offset - segment.vaddr, r_addend & 0xFFFFFFFFFFFFFFFF)
        slots.append(r_offset)
    return sorted(slots)


def base_relocations(slots):
    """The .reloc section: one block a 4 KiB page, each padded to 4 bytes."""
    blocks = bytearray()
    pages = {}
    for slot in slots:
        pages.setdefault(slot & ~0xFFF, []).append(slot & 0xFFF)
    for page, offsets in sorted(pages.items()):
        entries = [(IMAGE_REL_BASED_DIR64 << 12) | offset for offset in offsets]
        if len(entries) % 2:
            entries.append(IMAGE_REL_BASED_ABSOLUTE << 12)
        blocks += struct.pack("<II", page, 8 + 2 * len(entries))
        blocks += struct.pack(f"<{len(entries)}H", *entries)
    return bytes(blocks)


def hii_resource(package_list, rva):
    """A resource tree of root -> "HII" -> one entry -> one entry -> the package list."""
    directory = struct.Struct("<IIHHHH")  # characteristics, time stamp, version, named entries, id entries
    entry = struct.Struct("<II")  # name or id, offset of data or subdirectory
    leaf = struct.Struct("<IIII")  # data RVA, size, code page, reserved
    subdirectory = 0x80000000
    root = 0
    second = root + directory.size + entry.size
    third = second + directory.size + entry.size
    data_entry = third + directory.size + entry.size
    name = data_entry + leaf.size
    name_bytes = struct.pack("<H", 3) + "HII".encode("utf-16-le")
    data = align(name + len(name_bytes), 8)
    tree = bytearray()
    tree += directory.pack(0, 0, 0, 0, 1, 0) + entry.pack(subdirectory | name, subdirectory | second)
    tree += directory.pack(0, 0, 0, 0, 0, 1) + entry.pack(1, subdirectory | third)
    tree += directory.pack(0, 0, 0, 0, 0, 1) + entry.pack(0, data_entry)
    tree += leaf.pack(rva + data, len(package_list), 0, 0)
    tree += name_bytes
    tree += bytes(data - len(tree))
    return bytes(tree + package_list)


def check_package_list(package_list):
    if len(package_list) < 24:
        raise ConversionError(f"the HII package list has {len(package_list)} bytes, less than a header and an end package")
    declared = struct.unpack_from("<I", package_list, 16)[0]
    if declared != len(package_list):
        raise ConversionError(f"the HII package list says it has {declared} bytes but the file has {len(package_list)}")


def sections_of(segments):
    result = []
    for segment in segments:
        if segment.flags & PF_X:
            name, characteristics = ".text", SCN_CODE | SCN_EXECUTE | SCN_READ
        elif segment.flags & PF_W:
            name, characteristics = ".data", SCN_INITIALIZED | SCN_READ | SCN_WRITE
        else:
            name, characteristics = ".rdata", SCN_INITIALIZED | SCN_READ
        if not segment.data:
            characteristics = (characteristics & ~SCN_INITIALIZED) | SCN_UNINITIALIZED
        result.append(Section(name, segment.vaddr, segment.data, segment.memsz, characteristics))
    return result


def build_pe(entry, sections, subsystem, directories):
    headers_size = 0x40 + 4 + 20 + 240 + 40 * len(sections)
    size_of_headers = align(headers_size, FILE_ALIGNMENT)
    if headers_size > SECTION_ALIGNMENT:
        raise ConversionError("the PE headers do not fit in the first page")
    file_offset = size_of_headers
    table = bytearray()
    body = bytearray()
    for section in sections:
        raw_size = align(len(section.data), FILE_ALIGNMENT)
        pointer = file_offset if raw_size else 0
        table += struct.pack("<8sIIIIIIHHI", section.name.encode(), section.virtual_size, section.rva, raw_size,
                             pointer, 0, 0, 0, 0, section.characteristics)
        body += section.data + bytes(raw_size - len(section.data))
        file_offset += raw_size
    image_size = align(max(s.rva + s.virtual_size for s in sections), SECTION_ALIGNMENT)

    def total(flag):
        return sum(align(s.virtual_size, FILE_ALIGNMENT) for s in sections if s.characteristics & flag)

    code = [s for s in sections if s.characteristics & SCN_CODE]
    dos = bytearray(0x40)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x40)
    coff = struct.pack("<HHIIIHH", 0x8664, len(sections), 0, 0, 0, 240, 0x0022)  # executable, large-address aware
    optional = struct.pack(
        "<HBBIIIIIQIIHHHHHHIIIIHHQQQQII",
        0x20B, 0, 0, total(SCN_CODE), total(SCN_INITIALIZED), total(SCN_UNINITIALIZED), entry,
        code[0].rva if code else 0,
        0, SECTION_ALIGNMENT, FILE_ALIGNMENT,  # image base, alignments
        0, 0, 0, 0, 0, 0,  # operating system, image and subsystem versions
        0, image_size, size_of_headers, 0,  # Win32 version, sizes, checksum
        subsystem, 0,  # subsystem, DLL characteristics
        0x100000, 0x1000, 0x100000, 0x1000,  # stack and heap reserve and commit
        0, 16)
    for index in range(16):
        rva, size = directories.get(index, (0, 0))
        optional += struct.pack("<II", rva, size)
    header = bytes(dos) + b"PE\0\0" + coff + optional + bytes(table)
    return header + bytes(size_of_headers - len(header)) + bytes(body)


def convert(elf, subsystem, package_list=None):
    entry, segments, slots = read_elf(elf)
    sections = sections_of(segments)
    directories = {}
    next_rva = align(segments[-1].vaddr + segments[-1].memsz, SECTION_ALIGNMENT)
    if package_list is not None:
        check_package_list(package_list)
        resource = hii_resource(package_list, next_rva)
        sections.append(Section(".rsrc", next_rva, resource, len(resource), SCN_INITIALIZED | SCN_READ))
        directories[DIRECTORY_RESOURCE] = (next_rva, len(resource))
        next_rva = align(next_rva + len(resource), SECTION_ALIGNMENT)
    relocations = base_relocations(slots)
    if relocations:
        sections.append(Section(".reloc", next_rva, relocations, len(relocations),
                                SCN_INITIALIZED | SCN_DISCARDABLE | SCN_READ))
        directories[DIRECTORY_BASE_RELOCATION] = (next_rva, len(relocations))
    return build_pe(entry, sections, SUBSYSTEMS[subsystem], directories)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--subsystem", choices=sorted(SUBSYSTEMS), default="driver")
    parser.add_argument("--hii", metavar="PACKAGE_LIST.bin", help="HII package list to carry as the HII resource")
    parser.add_argument("input", metavar="INPUT.elf")
    parser.add_argument("output", metavar="OUTPUT.efi")
    args = parser.parse_args(argv)
    try:
        with open(args.input, "rb") as source:
            elf = source.read()
        package_list = None
        if args.hii:
            with open(args.hii, "rb") as source:
                package_list = source.read()
        image = convert(elf, args.subsystem, package_list)
    except (OSError, ConversionError) as error:
        print(f"elf2pe: {args.input}: {error}", file=sys.stderr)
        return 1
    with open(args.output, "wb") as target:
        target.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
