"""The front end's pictures and fonts: the shipped list renders and packs with the board's,
list mistakes are refused with their line, and the UI font covers every string of every
language (labels have no fallback face)."""

import importlib.util
import subprocess
import sys

import pytest
from fontTools.ttLib import TTFont

from conftest import ROOT

PICTURES = ROOT / "resources/pictures"
FONTS = ROOT / "resources/fonts"
STRINGS = ROOT / "resources/strings"


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


render_pictures = load("render_pictures", PICTURES / "render_pictures.py")
pack_pictures = load("pack_pictures", ROOT / "board/pictures/pack_pictures.py")


def test_shipped_pictures_render_and_pack_beside_the_boards(tmp_path):
    header, source, board_list = tmp_path / "ids.h", tmp_path / "pictures.cpp", tmp_path / "svg/list.txt"
    render_pictures.main(["--list", str(PICTURES / "pictures.txt"), "--header", str(header), "--source", str(source),
                          "--board-list", str(board_list)])
    names = [line.split()[1] for line in (PICTURES / "pictures.txt").read_text().splitlines()
             if line.strip() and not line.startswith("#")]
    text = header.read_text()
    assert all(f"inline constexpr UINT16 {name} = " in text for name in names)
    # The board packs both lists into one archive: no index of ours is one of its own.
    board_entries, _ = pack_pictures.read_list(ROOT / "board/pictures/pictures.txt")
    ours, _ = pack_pictures.read_list(board_list)
    assert len(ours) == len(names)
    assert not {index for _, index, _ in board_entries} & {index for _, index, _ in ours}
    # Coloured icons carry their role colour and no currentColor left.
    assert all("currentColor" not in path.read_text() for _, _, path in ours)


@pytest.mark.parametrize("line, message", [
    ("3000 Background bg_front.svg\n3000 Other bg_front.svg", "given twice"),
    ("2999 Early bg_front.svg", "outside"),
    ("3001 lower bg_front.svg", "not a picture name"),
    ("3001 Missing nothing_here.svg", "missing"),
    ("3001 Tinted icon_back.svg purple", "unknown role"),
    ("3001 Plain", "expected"),
])
def test_list_mistakes_are_refused_at_their_line(tmp_path, line, message):
    for svg in ("bg_front.svg", "icon_back.svg"):
        (tmp_path / svg).write_text((PICTURES / svg).read_text())
    (tmp_path / "pictures.txt").write_text(line + "\n")
    with pytest.raises(SystemExit) as failure:
        render_pictures.read_list(tmp_path / "pictures.txt")
    assert message in str(failure.value) and "pictures.txt:" in str(failure.value)


def test_a_role_colour_needs_a_picture_drawn_in_current_colour(tmp_path):
    with pytest.raises(SystemExit, match="no currentColor"):
        render_pictures.render(PICTURES / "bg_front.svg", "#FFFFFF")


def test_the_ui_font_covers_every_string_of_every_language(tmp_path):
    result = subprocess.run([sys.executable if sys.executable.startswith("/usr/bin") else "/usr/bin/python3",
                             str(FONTS / "make_fonts.py"), "--out", str(tmp_path), "--ids", str(STRINGS / "ids.txt"),
                             *map(str, sorted(STRINGS.glob("*.strings")))],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    cmap = TTFont(tmp_path / "ui.ttf").getBestCmap()
    used = {c for path in STRINGS.glob("*.strings") for c in path.read_text(encoding="utf-8")
            if ord(c) >= 0x20 and c not in '"\\'}
    assert not [c for c in used if ord(c) not in cmap]
    for name in ("figures.ttf", "mono.ttf"):
        figures = TTFont(tmp_path / name).getBestCmap()
        assert all(ord(c) in figures for c in "0123456789.:/N/A GHzMV+")
