"""The volume writer: read back by a small walker of our own, by UEFIExtract, and by OVMF's
DXE core, which must accept the volume and run its drivers."""

import re
import shutil
import struct
import subprocess
import pytest

import guid
import mkfv
import probe

SETUP = "85757FCB-22F3-4DE1-BCEA-B4986C7F422A"
SECOND = "3C1D5E9A-7B42-4C0E-9F6D-2A8B1E4C7D05"
SETUP_DATA = "FE612B72-203C-47B1-8560-A66D946EB371"
OTHER_DATA = "5A0E6C21-94B8-4F3D-A1C7-60E2D9B3F418"


def fake_pe(size):
    """DOS stub, PE signature, x86-64 COFF header and a PE32+ optional-header magic: enough
    for a reader that does not load it."""
    image = bytearray(size)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, 0x80)
    image[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", image, 0x84, 0x8664, 0, 0, 0, 0, 0xF0, 0x22)
    struct.pack_into("<H", image, 0x98, 0x20B)
    for index in range(0x200, size):
        image[index] = index * 7 & 0xFF
    return bytes(image)


@pytest.fixture
def inputs(tmp_path):
    # Odd sizes, so that every section and file boundary needs padding.
    files = {"setup.efi": fake_pe(0x413), "second.efi": fake_pe(0x301),
             "data.bin": b"setup data \x00\xff" * 5 + b"!", "other.bin": b"\x01\x02\x03",
             "raw.bin": b"raw payload."}
    for name, data in files.items():
        (tmp_path / name).write_bytes(data)
    return files


def two_driver_arguments(tmp_path):
    return ["--driver", SETUP, "Setup", tmp_path / "setup.efi",
            "--freeform", SETUP_DATA, tmp_path / "data.bin",
            "--raw", tmp_path / "raw.bin",
            "--freeform", OTHER_DATA, tmp_path / "other.bin",
            "--driver", SECOND, "Second", tmp_path / "second.efi"]


def sum_words(data):
    return sum(struct.unpack(f"<{len(data) // 2}H", data)) & 0xFFFF


def walk(volume, types=None):
    """Checks the volume as a reader that knows only the PI layout would, and returns
    (volume name, [(file name, [(section type, body)])]); each file's type goes to `types`."""
    length, signature, attributes, header_length, _, ext_offset, _, revision = \
        struct.unpack_from("<Q4sIHHHBB", volume, 32)
    assert volume[:16] == bytes(16) and volume[16:32] == guid.parse("8C8CE578-8A3D-4F1C-9935-896185C32DD3")
    assert (signature, revision, length) == (b"_FVH", 2, len(volume))
    assert attributes & 0x800, "erase polarity 1"
    assert attributes & 0x400, "memory-mapped"
    assert sum_words(volume[:header_length]) == 0
    blocks, block_size, end_blocks, end_size = struct.unpack_from("<IIII", volume, 56)
    assert blocks * block_size == length and (end_blocks, end_size) == (0, 0) and header_length == 72
    name, ext_size = volume[ext_offset:ext_offset + 16], struct.unpack_from("<I", volume, ext_offset + 16)[0]
    position = mkfv.align(ext_offset + ext_size, 8)
    files = []
    while position + 24 <= length and volume[position:position + 24] != b"\xFF" * 24:
        header = volume[position:position + 24]
        size = int.from_bytes(header[20:23], "little")
        assert header[23] == 0xF8, "constructed, header valid, data valid"
        assert (sum(header) - header[17] - header[23]) & 0xFF == 0, "header checksum"
        data = volume[position + 24:position + size]
        assert header[19] & 0x40 and (sum(data) + header[17]) & 0xFF == 0, "data checksum"
        assert header[18] in (0x07, 0x02), "a driver or a freeform file"
        if types is not None:
            types.append(header[18])
        sections, offset = [], 0
        while offset < len(data):
            assert offset % 4 == 0 and (position + 24 + offset) % 4 == 0
            section_size = int.from_bytes(data[offset:offset + 3], "little")
            sections.append((data[offset + 3], data[offset + 4:offset + section_size]))
            offset = mkfv.align(offset + section_size, 4)
        files.append((guid.format(header[:16]), sections))
        position = mkfv.align(position + size, 8)
    assert set(volume[position:]) <= {0xFF}, "free space is erased"
    return guid.format(name), files


def test_volume_reads_back_with_every_section_in_place(tmp_path, inputs, tool):
    result = tool("mkfv.py", "--out", tmp_path / "setup.fv", *two_driver_arguments(tmp_path))
    assert result.returncode == 0, result.stderr
    name, files = walk((tmp_path / "setup.fv").read_bytes())
    assert name == mkfv.DEFAULT_VOLUME_NAME
    ui = lambda text: (text + "\0").encode("utf-16-le")  # noqa: E731
    assert files == [
        (SETUP, [(0x13, b"\x06\x08"), (0x10, inputs["setup.efi"]), (0x15, ui("Setup")),
                 (0x18, guid.parse(SETUP_DATA) + inputs["data.bin"]), (0x19, inputs["raw.bin"]),
                 (0x18, guid.parse(OTHER_DATA) + inputs["other.bin"])]),
        (SECOND, [(0x13, b"\x06\x08"), (0x10, inputs["second.efi"]), (0x15, ui("Second"))]),
    ]


def test_data_files_stand_alone_after_the_drivers(tmp_path, inputs, tool):
    logo = "7BB28B99-61BB-11D5-9A5D-0090273FC14D"
    result = tool("mkfv.py", "--out", tmp_path / "setup.fv", "--file", logo, tmp_path / "raw.bin",
                  "--driver", SETUP, "Setup", tmp_path / "setup.efi", "--raw", tmp_path / "other.bin")
    assert result.returncode == 0, result.stderr
    types = []
    _, files = walk((tmp_path / "setup.fv").read_bytes(), types)
    # The driver keeps its own sections; the data file holds only its raw section.
    assert [name for name, _ in files] == [SETUP, logo] and types == [0x07, 0x02]
    assert files[0][1][-1] == (0x19, inputs["other.bin"])
    assert files[1][1] == [(0x19, inputs["raw.bin"])]


def test_fixed_size_and_name_are_kept(tmp_path, inputs, tool):
    name = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"
    result = tool("mkfv.py", "--out", tmp_path / "v.fv", "--name", name, "--block-size", "0x200", "--size", "0x4000",
                  "--driver", SETUP, "Setup", tmp_path / "setup.efi")
    assert result.returncode == 0, result.stderr
    volume = (tmp_path / "v.fv").read_bytes()
    assert len(volume) == 0x4000 and struct.unpack_from("<II", volume, 56) == (0x20, 0x200)
    assert walk(volume)[0] == name


@pytest.mark.parametrize("arguments, message", [
    (["--freeform", SETUP_DATA, "{data.bin}"], "--freeform must follow a --driver"),
    (["--raw", "{raw.bin}", "--driver", SETUP, "Setup", "{setup.efi}"], "--raw must follow a --driver"),
    (["--driver", SETUP, "Setup", "{setup.efi}", "--file", OTHER_DATA, "{other.bin}", "--raw", "{raw.bin}"],
     "--raw must follow a --driver"),
    (["--file", OTHER_DATA, "{other.bin}"], "give at least one --driver"),
    (["--driver", SETUP, "Setup", "{data.bin}"], "not a PE image"),
    (["--driver", "85757FCB-22F3", "Setup", "{setup.efi}"], "not a GUID"),
    (["--driver", SETUP, "Setup", "{missing.efi}"], "No such file"),
    (["--driver", SETUP, "A", "{setup.efi}", "--driver", SETUP, "B", "{second.efi}"], "two files are named"),
    (["--block-size", "0x200", "--size", "0x400", "--driver", SETUP, "Setup", "{setup.efi}"],
     "more than the volume's 1024"),
    (["--size", "0x1800", "--driver", SETUP, "Setup", "{setup.efi}"], "not a multiple of the block size"),
    ([], "give at least one --driver"),
])
def test_bad_input_fails_with_a_reason(tmp_path, inputs, tool, arguments, message):
    arguments = [re.sub(r"\{(.+)\}", lambda match: str(tmp_path / match.group(1)), item) for item in arguments]
    result = tool("mkfv.py", "--out", tmp_path / "bad.fv", *arguments)
    assert result.returncode != 0 and message in result.stderr
    assert not (tmp_path / "bad.fv").exists()


def report_rows(report):
    rows = []
    for line in report.splitlines()[1:]:
        cells = [cell.strip() for cell in line.split("|")]
        if len(cells) >= 6:
            rows.append((cells[0], cells[1], " | ".join(cells[5:]).lstrip("- ").strip()))
    return rows


@pytest.mark.skipif(shutil.which("UEFIExtract") is None, reason="UEFIExtract (uefitool-cli) is not installed")
def test_uefiextract_finds_no_fault(tmp_path, inputs, tool):
    volume = tmp_path / "setup.fv"
    assert tool("mkfv.py", "--out", volume, *two_driver_arguments(tmp_path)).returncode == 0
    result = subprocess.run(["UEFIExtract", str(volume), "report"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=60)
    # A lone DXE volume has no volume top file; that note concerns whole flash images only.
    complaints = [line for line in result.stdout.splitlines()
                  if line.strip() and "Volume Top File" not in line]
    assert complaints == []
    rows = report_rows((tmp_path / "setup.fv.report.txt").read_text())
    assert rows == [
        ("Image", "UEFI", "UEFI image"),
        ("Volume", "FFSv2", mkfv.DEFAULT_VOLUME_NAME),
        ("File", "DXE driver", f"{SETUP} | Setup"),
        ("Section", "DXE dependency", "DXE dependency section"),
        ("Section", "PE32 image", "PE32 image section"),
        ("Section", "UI", "UI section"),
        ("Section", "Freeform subtype GUID", SETUP_DATA),
        ("Section", "Raw", "Raw section"),
        ("Section", "Freeform subtype GUID", OTHER_DATA),
        ("File", "DXE driver", f"{SECOND} | Second"),
        ("Section", "DXE dependency", "DXE dependency section"),
        ("Section", "PE32 image", "PE32 image section"),
        ("Section", "UI", "UI section"),
        ("Free space", "", "Volume free space"),
    ]


@pytest.mark.skipif(bool(probe.missing()), reason=f"missing: {' '.join(probe.missing())}")
def test_dxe_core_accepts_the_volume_and_runs_both_drivers(tmp_path, inputs, tool):
    for name, defines in (("setup", ['-DMESSAGE="driver Setup ran\\n"', "-DREAD_SECTIONS"]),
                          ("second", ['-DMESSAGE="driver Second ran\\n"'])):
        probe.compile_efi(probe.SOURCES / "driver.c", tmp_path / f"{name}.efi", "efi_boot_service_driver", defines)
    volume = tmp_path / "setup.fv"
    assert tool("mkfv.py", "--out", volume, *two_driver_arguments(tmp_path)).returncode == 0
    probe.embed(tmp_path / "volume.inc", "kVolume", volume.read_bytes())
    probe.compile_efi(probe.SOURCES / "loader.c", tmp_path / "loader.efi", "efi_application", include=tmp_path)
    lines = probe.run(tmp_path / "loader.efi", tmp_path, ("probe:", "driver "))
    # The Setup driver reads its sections back through the volume protocol: each freeform
    # section's subtype GUID and payload, and the raw section.
    assert lines == ["probe: started", "probe: process 0000000000000000", "driver Setup ran",
                     "driver section 1800 " + (guid.parse(SETUP_DATA) + inputs["data.bin"]).hex().upper(),
                     "driver section 1801 " + (guid.parse(OTHER_DATA) + inputs["other.bin"]).hex().upper(),
                     "driver section 1900 " + inputs["raw.bin"].hex().upper(),
                     "driver Second ran", "probe: dispatch 0000000000000000"]
