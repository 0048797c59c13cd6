"""The picture tool: the front end's names, the archive GUI_RESOURCE_PROTOCOL reads (entries
that point inside it, strips after them) with both shipped lists rendered once into it, role
colours drawn, and list mistakes reported with their line."""

import io
import shutil
import struct

import pytest

import guid
import pictures
from conftest import ROOT

FRONT_END = ROOT / "resources/pictures"
BOARD = ROOT / "board/pictures"
RESOURCE_FILE = guid.parse(pictures.RESOURCE_FILE)
needs_rsvg = pytest.mark.skipif(shutil.which("rsvg-convert") is None, reason="needs rsvg-convert")


def entries(blob):
    """{(GUID bytes, index): PNG bytes} and [(GUID bytes, first, count)] of an archive."""
    assert blob[:4] == b"QPIC"
    count = struct.unpack_from("<I", blob, 4)[0]
    found = {}
    for at in range(8, 8 + 28 * count, 28):
        index, offset, size = struct.unpack_from("<III", blob, at + 16)
        assert offset % 8 == 0 and offset + size <= len(blob)
        found[(bytes(blob[at:at + 16]), index)] = blob[offset:offset + size]
    table = 8 + 28 * count
    strips = [(bytes(blob[at:at + 16]),) + struct.unpack_from("<II", blob, at + 16)
              for at in range(table + 4, table + 4 + 24 * struct.unpack_from("<I", blob, table)[0], 24)]
    return found, strips


def test_entries_point_at_their_pictures_and_strips_follow_the_entries():
    listed = [(RESOURCE_FILE, 2560, b"\x89PNG one"), (RESOURCE_FILE, 1, b"two")]
    found, strips = entries(pictures.archive(listed, [(RESOURCE_FILE, 2385, 30)]))
    assert found == {(RESOURCE_FILE, 2560): b"\x89PNG one", (RESOURCE_FILE, 1): b"two"}
    assert strips == [(RESOURCE_FILE, 2385, 30)]


@needs_rsvg
def test_both_lists_are_rendered_once_into_one_archive_and_every_name_is_in_the_header(tmp_path):
    names = pictures.read_names(FRONT_END / "pictures.txt")
    header = tmp_path / "ids.h"
    assert pictures.main(["names", "--list", str(FRONT_END / "pictures.txt"), "--header", str(header)]) == 0
    text = header.read_text()
    # A sequence is named by its first frame and its count.
    assert all(f"inline constexpr UINT16 {name} = {index};" in text for index, name, _, _, phase, _ in names
               if not phase)
    assert all(f"inline constexpr UINT16 {name}Frames = {count};" in text for _, name, _, _, phase, count in names
               if phase == 0)

    rendered, blob = pictures.pack(FRONT_END / "pictures.txt", BOARD / "pictures.txt")
    found, strips = entries(blob)
    assert len(found) == len(rendered), "no index packed twice"
    assert {(RESOURCE_FILE, index) for index, *_ in names} <= set(found)
    board, board_strips = pictures.read_board_list(BOARD / "pictures.txt")
    assert {(bytes(g), index) for g, index, _ in board} <= set(found)
    assert [(bytes(g), first, count) for g, first, count, _ in board_strips] == strips
    assert all(png[:4] == b"\x89PNG" for png in found.values())


@needs_rsvg
def test_a_role_colour_is_what_the_icon_draws_in():
    from PIL import Image
    focused = next(entry for entry in pictures.read_names(FRONT_END / "pictures.txt") if entry[1] == "BackFocused")
    picture = Image.open(io.BytesIO(pictures.render(focused[2], focused[3]))).convert("RGBA")
    opaque = [pixel[:3] for pixel in picture.getdata() if pixel[3] == 255]
    assert opaque and all(pixel == (0x1C, 0xEC, 0xFE) for pixel in opaque)


@needs_rsvg
def test_a_sequence_draws_one_svg_once_a_frame_at_its_phase(tmp_path):
    (tmp_path / "ring.svg").write_text('<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">'
                                       '<rect width="{1 + 7 * phase:.0f}" height="8" fill="currentColor"/></svg>')
    (tmp_path / "pictures.txt").write_text("3100-3103 Ring ring.svg accent\n")
    frames = pictures.read_names(tmp_path / "pictures.txt")
    assert [(index, phase, count) for index, _, _, _, phase, count in frames] == [
        (3100, 0.0, 4), (3101, 0.25, 4), (3102, 0.5, 4), (3103, 0.75, 4)]
    from PIL import Image
    widths = [Image.open(io.BytesIO(pictures.render(svg, colour, phase))).getbbox()[2]
              for _, _, svg, colour, phase, _ in frames]
    assert widths == [1, 3, 4, 6]
    header = pictures.names_header(frames)
    assert "Ring = 3100;" in header and "RingFrames = 4;" in header and "3101" not in header


@pytest.mark.parametrize("line, message", [
    ("3000 Background bg_front.svg\n3000 Other bg_front.svg", "given twice"),
    ("3001 Background bg_front.svg\n3000-3001 Other bg_front.svg", "given twice"),
    ("3001-3004 Still bg_front.svg", "no {phase} field"),
    ("2999 Early bg_front.svg", "outside"),
    ("3001 lower bg_front.svg", "not a picture name"),
    ("3001 Missing nothing_here.svg", "missing"),
    ("3001 Tinted icon_back.svg purple", "unknown role"),
    ("3001 Tinted bg_front.svg accent", "no currentColor"),
    ("3001 Plain", "expected"),
])
def test_front_end_list_mistakes_are_refused_at_their_line(tmp_path, line, message):
    for svg in ("bg_front.svg", "icon_back.svg"):
        (tmp_path / svg).write_text((FRONT_END / svg).read_text())
    (tmp_path / "pictures.txt").write_text(line + "\n")
    with pytest.raises(SystemExit) as failure:
        pictures.read_names(tmp_path / "pictures.txt")
    assert message in str(failure.value) and "pictures.txt:" in str(failure.value)


@pytest.mark.parametrize("line, message", [
    ("CC5840D2-D8EA-459E-BAF4-349AC710EBBE x logo.svg", "expected `GUID INDEX FILE`"),
    ("CC5840D2-D8EA-459E-BAF4-349AC710EBBE 9-3 spinner 28", "the strip ends before it starts"),
    ("not-a-guid 1 logo.svg", "not a GUID"),
])
def test_board_list_mistakes_name_their_line(tmp_path, line, message):
    listing = tmp_path / "pictures.txt"
    listing.write_text("# pictures\n" + line + "\n")
    with pytest.raises(SystemExit) as error:
        pictures.read_board_list(listing)
    assert f"{listing}:2:" in str(error.value) and message in str(error.value)


def test_an_index_in_both_lists_is_refused(tmp_path):
    (tmp_path / "bg_front.svg").write_text((FRONT_END / "bg_front.svg").read_text())
    (tmp_path / "front.txt").write_text("3000 Background bg_front.svg\n")
    (tmp_path / "board.txt").write_text(f"{pictures.RESOURCE_FILE} 2999-3000 spinner 28\n")
    with pytest.raises(SystemExit, match="index 3000 is also one of"):
        pictures.pack(tmp_path / "front.txt", tmp_path / "board.txt")


@needs_rsvg
def test_the_logo_becomes_a_bmp_and_the_spinner_turns(tmp_path, tool):
    out, logo = tmp_path / "pictures.cpp", tmp_path / "logo.bmp"
    result = tool("pictures.py", "pack", "--board-list", BOARD / "pictures.txt", "--out", out, "--logo", logo)
    assert result.returncode == 0, result.stderr
    assert "kBoardPicturesSize" in out.read_text()
    data = logo.read_bytes()
    assert data[:2] == b"BM" and struct.unpack_from("<ii", data, 18) == (320, 160)
    frames = pictures.spinner_frames(4, 28)
    assert len(frames) == 4 and len(set(frames)) == 4 and all(png[:4] == b"\x89PNG" for png in frames)
    assert struct.unpack(">II", frames[0][16:24]) == (28, 28)
