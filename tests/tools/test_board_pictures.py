"""The board's picture packer: SVGs rendered to PNG and packed as GUI_RESOURCE_PROTOCOL reads
them (entries that point inside the archive), and list mistakes reported with their line."""

import importlib.util
import shutil
import struct

import pytest

import guid
from conftest import ROOT

SPEC = importlib.util.spec_from_file_location("pack_pictures", ROOT / "board/pictures/pack_pictures.py")
pack_pictures = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(pack_pictures)

RESOURCE_FILE = "CC5840D2-D8EA-459E-BAF4-349AC710EBBE"


def test_entries_point_at_their_pictures_and_strips_follow_the_entries():
    pictures = [(guid.parse(RESOURCE_FILE), 2560, b"\x89PNG one"), (guid.parse(RESOURCE_FILE), 1, b"two")]
    strips = [(guid.parse(RESOURCE_FILE), 2385, 30)]
    blob = pack_pictures.archive(pictures, strips)
    assert blob[:4] == b"QPIC" and struct.unpack_from("<I", blob, 4)[0] == 2
    for index, (file_guid, image, data) in enumerate(pictures):
        entry = 8 + 28 * index
        assert blob[entry:entry + 16] == file_guid
        stored_index, offset, size = struct.unpack_from("<III", blob, entry + 16)
        assert (stored_index, blob[offset:offset + size]) == (image, data)
        assert offset % 8 == 0
    table = 8 + 28 * len(pictures)
    assert struct.unpack_from("<I", blob, table)[0] == 1
    assert blob[table + 4:table + 20] == strips[0][0]
    assert struct.unpack_from("<II", blob, table + 20) == (2385, 30)


@pytest.mark.parametrize("line, message", [
    ("CC5840D2-D8EA-459E-BAF4-349AC710EBBE x logo.svg", "expected `GUID INDEX FILE`"),
    ("CC5840D2-D8EA-459E-BAF4-349AC710EBBE 9-3 spinner 28", "the strip ends before it starts"),
    ("not-a-guid 1 logo.svg", "not a GUID"),
])
def test_list_mistakes_name_their_line(tmp_path, line, message):
    listing = tmp_path / "pictures.txt"
    listing.write_text("# pictures\n" + line + "\n")
    with pytest.raises(SystemExit) as error:
        pack_pictures.read_list(listing)
    assert f"{listing}:2:" in str(error.value) and message in str(error.value)


@pytest.mark.skipif(shutil.which("rsvg-convert") is None, reason="needs rsvg-convert")
def test_the_boards_pictures_render_and_the_logo_becomes_a_bmp(tmp_path, tool):
    out, logo = tmp_path / "pictures.cpp", tmp_path / "logo.bmp"
    result = tool("../board/pictures/pack_pictures.py", "--list", ROOT / "board/pictures/pictures.txt",
                  "--out", out, "--logo", logo)
    assert result.returncode == 0, result.stderr
    assert "kBoardPicturesSize" in out.read_text()
    frames = pack_pictures.spinner_frames(4, 28)
    assert len(frames) == 4 and len(set(frames)) == 4 and all(png[:4] == b"\x89PNG" for png in frames)
    assert struct.unpack(">II", frames[0][16:24]) == (28, 28)
    data = logo.read_bytes()
    assert data[:2] == b"BM" and struct.unpack_from("<ii", data, 18) == (320, 160)
