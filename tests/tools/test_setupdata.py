"""The setup data blob, read back the way the driver reads it: through the offsets at +40
to +64, each list with the base its offsets count from."""

import struct

import pytest

import setupdata
from conftest import ROOT


def u32(blob, offset):
    return struct.unpack_from("<I", blob, offset)[0]


def offsets(blob, at, base):
    """The absolute positions of a list's records."""
    return [base + u32(blob, at + 4 + 4 * index) for index in range(u32(blob, at))]


def read(blob):
    """What the driver sees in the blob."""
    screen, pages, control, variables, lengths, special, page_ids = struct.unpack_from("<7I", blob, 40)
    assert all(0 < offset <= len(blob) for offset in (screen, pages, control, variables, lengths, special, page_ids))
    assert (special - lengths) % 8 == 0
    id_count = u32(blob, page_ids)
    first = page_ids + u32(blob, page_ids + 4) if id_count else None
    return {
        "title": struct.unpack_from("<H", blob, screen + 8)[0],
        "version": struct.unpack_from("<H", blob, screen + 10)[0],
        "pages": offsets(blob, pages, 0),
        "control": control,
        "variables": offsets(blob, variables, variables),
        "lengths": [blob[at:at + 8] for at in range(lengths, special, 8)],
        "special": offsets(blob, special, special),
        # The driver takes the page ids one after another from the first offset on.
        "page_ids": [blob[first + 20 * index:first + 20 * (index + 1)] for index in range(id_count)],
    }


def test_command_writes_an_empty_blob_with_the_screen_strings(tmp_path, tool):
    result = tool("setupdata.py", "--ids", ROOT / "resources/strings/ids.txt", "--out", tmp_path / "out/setup_data.bin")
    assert result.returncode == 0, result.stderr
    blob = (tmp_path / "out/setup_data.bin").read_bytes()
    assert blob[:8] == b"SETUPDAT" and u32(blob, 12) == len(blob)
    seen = read(blob)
    assert (seen["title"], seen["version"]) == (3, 4)
    assert [seen[key] for key in ("pages", "variables", "lengths", "special", "page_ids")] == [[]] * 5


def test_records_land_where_their_offsets_point():
    pages = [b"page one", b"p2", b"the third page record"]
    variables = [b"\x01", b"variable two", b"3333"]
    special = [b"special A", b"B"]
    page_ids = [bytes(range(20)), bytes(range(100, 120))]
    lengths = [struct.pack("<II", 416, 32)]
    control = b"controls \x00\xff!"
    blob = setupdata.layout(setupdata.SetupData(
        title_string=0x1234, version_string=0xFEDC, pages=pages, control_data=control, variables=variables,
        forms_lengths=lengths, special_variables=special, page_ids=page_ids))
    seen = read(blob)
    assert (seen["title"], seen["version"]) == (0x1234, 0xFEDC)
    for key, records in (("pages", pages), ("variables", variables), ("special", special)):
        assert [blob[at:at + len(record)] for at, record in zip(seen[key], records)] == records
        assert all(at % 4 == 0 for at in seen[key])
    assert blob[seen["control"]:seen["control"] + len(control)] == control
    assert seen["lengths"] == lengths and seen["page_ids"] == page_ids
    areas = struct.unpack_from("<7I", blob, 40)
    assert list(areas) == sorted(areas), "areas do not overlap"


@pytest.mark.parametrize("fields, message", [
    ({"page_ids": [bytes(19)], "forms_lengths": []}, "page-id record is 19 bytes"),
    ({"page_ids": [bytes(20), bytes(20)], "forms_lengths": [bytes(6)]}, "length entry is 6 bytes"),
    ({"page_ids": [bytes(20), bytes(20)], "forms_lengths": [bytes(8)] * 2}, "2 forms-package lengths for 2 page ids"),
    ({"title_string": 0}, "title string id 0"),
])
def test_records_the_driver_could_not_read_are_refused(fields, message):
    data = dict(title_string=3, version_string=4)
    data.update(fields)
    with pytest.raises(setupdata.SetupDataError, match=message):
        setupdata.layout(setupdata.SetupData(**data))


def test_unknown_string_name_fails(tmp_path, tool):
    result = tool("setupdata.py", "--ids", ROOT / "resources/strings/ids.txt", "--title", "NoSuchString",
                  "--out", tmp_path / "setup_data.bin")
    assert result.returncode == 1 and "no string named NoSuchString" in result.stderr
    assert not (tmp_path / "setup_data.bin").exists()
