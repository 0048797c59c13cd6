#!/usr/bin/python3
"""Writes the seed inputs of every fuzz target: small, well-formed examples of what each parser
reads, so that fuzzing starts from the real shapes and a replay walks their paths. Most are
built here; the forms, the defaults stores, the pictures and the update volume are taken from a
firmware build.

    seeds.py --firmware build/firmware --out build/fuzz/seeds

writes OUT/TARGET/NAME files, one folder per target.
"""

import argparse
import io
import struct
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import guid  # noqa: E402
import mkfv  # noqa: E402

FLASH_DRIVER_FILE = "97AF1D95-203C-42DE-8D6B-D13EB7E5A55A"
SETUP_GUID = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"
FORMS_PACKAGE = 0x02


def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"


def dns_answers():
    query = struct.pack(">HHHHHH", 0x4242, 0x0100, 1, 0, 0, 0)
    name = b"".join(bytes([len(part)]) + part.encode() for part in "update.qivboards.example".split(".")) + b"\0"
    question = name + struct.pack(">HH", 1, 1)
    answer = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 300, 4) + bytes([10, 0, 2, 1])
    cname = b"\xc0\x0c" + struct.pack(">HHIH", 5, 1, 300, 2) + b"\xc0\x0c"
    header = struct.pack(">HHHHHH", 0x4242, 0x8180, 1, 1, 0, 0)
    two = struct.pack(">HHHHHH", 0x4242, 0x8180, 1, 2, 0, 0)
    failed = struct.pack(">HHHHHH", 0x4242, 0x8183, 1, 0, 0, 0)
    return {"a_record": header + question + answer, "cname_then_a": two + question + cname + answer,
            "name_error": failed + question, "query": query + question}


def segmented(segments):
    """The http target's framing: each chunk is preceded by its size in units of 16 bytes."""
    out = b""
    for segment in segments:
        for at in range(0, len(segment), 16 * 255 + 1):
            piece = segment[at:at + 16 * 255 + 1]
            out += bytes([(len(piece) - 1) // 16]) + piece
    return out


def http_responses():
    body = b"<version>\t4100\r\n"
    ok = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % len(body) + body
    return {"ok_one_segment": segmented([ok]), "ok_split_headers": segmented([ok[:20], ok[20:]]),
            "not_found": segmented([b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"]),
            "no_length": segmented([b"HTTP/1.0 200 OK\r\n\r\nabc"])}


def index_texts():
    def record(version, date, path):
        return f"<version>\t{version}\r\n<release-date>  {date}\r\n<path>  {path}\r\n"
    return {"two_records": (record(4100, "05/09/2027", "/Z2/bios/Q4100.zip")
                            + record(4050, "01/02/2027", "/Z2/bios/Q4050.zip")).encode(),
            "cut_record": (record(4100, "05/09/2027", "/Z2/bios/Q4100.zip") + "<version>\t4200\r\n").encode()}


def zip_archives():
    out = {}
    for name, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", method) as archive:
            archive.writestr("Q4100.CAP", b"capsule " * 64)
        out[name] = buffer.getvalue()
    return out


def pppoe_frames():
    def frame(code, session, tags):
        payload = b"".join(struct.pack(">HH", kind, len(value)) + value for kind, value in tags)
        return (b"\xff" * 6 + bytes.fromhex("525400aabbcc") + struct.pack(">H", 0x8863)
                + struct.pack(">BBHH", 0x11, code, session, len(payload)) + payload)
    return {"offer": frame(0x07, 0, [(0x0101, b"BIOS"), (0x0102, b"concentrator"), (0x0104, b"cookie")]),
            "confirm": frame(0x65, 0x1234, [(0x0101, b"BIOS")]),
            "terminate": frame(0xA7, 0x1234, [])}


def ppp_streams():
    def packet(protocol, code, ident, options):
        body = b"".join(bytes([kind, 2 + len(value)]) + value for kind, value in options)
        data = struct.pack(">HBBH", protocol, code, ident, 4 + len(body)) + body
        return bytes([len(data)]) + data
    lcp_request = packet(0xC021, 1, 1, [(1, struct.pack(">H", 1492)), (3, struct.pack(">H", 0xC023)),
                                         (5, struct.pack(">I", 0x11223344))])
    lcp_ack = packet(0xC021, 2, 1, [(1, struct.pack(">H", 1492)), (5, struct.pack(">I", 0x1001))])
    pap_ack = bytes([7]) + struct.pack(">HBBHB", 0xC023, 2, 1, 5, 0)
    ipcp_nak = packet(0x8021, 3, 1, [(3, bytes([10, 64, 0, 2])), (129, bytes([10, 64, 0, 1]))])
    return {"lcp_pap_ipcp": lcp_request + lcp_ack + pap_ack + ipcp_nak, "lcp_only": lcp_request + lcp_ack}


def config_strings():
    guid_hex = guid.parse(SETUP_GUID).hex()
    header = f"GUID={guid_hex}&NAME=0053006500740075007000&PATH=0104140000"
    return {"one_block": utf16(header + "&OFFSET=0&WIDTH=1&VALUE=01"),
            "two_blocks": utf16(header + "&OFFSET=4&WIDTH=2&VALUE=0102&OFFSET=10&WIDTH=4&VALUE=deadbeef")}


def load_options():
    hard_drive = struct.pack("<BBH", 4, 1, 42) + struct.pack("<IQQ", 1, 2048, 4096) + bytes(16) + b"\x02\x02"
    file_path = struct.pack("<BBH", 4, 4, 4 + len(utf16("\\EFI\\BOOT\\BOOTX64.EFI"))) + utf16("\\EFI\\BOOT\\BOOTX64.EFI")
    end = b"\x7f\xff\x04\x00"
    path = hard_drive + file_path + end
    option = struct.pack("<IH", 1, len(path)) + utf16("Disk") + path + b"optional"
    key = struct.pack("<IIH", 0x100, 0, 1) + struct.pack("<HH", 0x0C, 0)
    return {"disk_option": option, "key_option": key}


def legacy_orders():
    # Two groups: a BBS type, a length in bytes (itself included) and u16 device indexes.
    return {"two_groups": struct.pack("<IHHH", 2, 6, 2, 3) + struct.pack("<IHHH", 5, 6, 1, 0x0100)}


def signature_lists():
    x509 = "A5C059A1-94E4-4AA7-87B5-AB155C2BF072"
    sha256 = "C1C41626-504C-4092-ACA9-41F936934328"
    owner = guid.parse(SETUP_GUID)
    cert = owner + b"\x30\x82" + bytes(30)
    digests = owner + bytes(32) + owner + bytes(range(32))
    return {"x509_and_sha256": guid.parse(x509) + struct.pack("<III", 28 + len(cert), 0, len(cert)) + cert
            + guid.parse(sha256) + struct.pack("<III", 28 + len(digests), 0, 48) + digests}


def forms_package(package_list):
    """The body of the first forms package of an HII package list (its IFR opcodes)."""
    at = 20
    while at + 4 <= len(package_list):
        header = struct.unpack_from("<I", package_list, at)[0]
        length, kind = header & 0xFFFFFF, header >> 24
        if length < 4:
            break
        if kind == FORMS_PACKAGE:
            return package_list[at + 4:at + length]
        at += length
    raise SystemExit("seeds.py: the board's package list has no forms package")


def pictures(Image):
    """Every format and layout the toolkit's decoder factory takes, from an outside encoder."""
    ramp = Image.new("RGBA", (19, 7))
    for y in range(7):
        for x in range(19):
            ramp.putpixel((x, y), ((x * 37) % 256, (y * 53) % 256, ((x + y) * 19) % 256, x * 255 // 18))
    shapes = [("ramp.png", ramp, "PNG", {}), ("ramp_rgb.png", ramp.convert("RGB"), "PNG", {}),
              ("palette.png", ramp.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=16), "PNG", {}),
              ("rgb24.bmp", ramp.convert("RGB"), "BMP", {}),
              ("palette8.bmp", ramp.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=16), "BMP", {})]
    for name, sampling in (("444", 0), ("422", 1), ("420", 2)):
        shapes.append((f"smooth{name}.jpg", ramp.convert("RGB"), "JPEG", {"quality": 90, "subsampling": sampling}))
    shapes.append(("progressive.jpg", ramp.convert("RGB"), "JPEG", {"quality": 90, "progressive": True}))
    out = {}
    for name, image, kind, options in shapes:
        buffer = io.BytesIO()
        image.save(buffer, kind, **options)
        out[name] = buffer.getvalue()
    # A text chunk that claims 1.8 GB: the decoder must refuse it, not allocate it.
    ramp_png = out["ramp.png"]
    out["text_chunk_too_long.png"] = ramp_png[:33] + struct.pack(">I", 0x70485973) + b"tEXt" + b"Title\0x" * 4
    return out


def texts():
    """Box width, height, wrap mode, caret, size and placement bytes, then UTF-16 text: words to
    wrap, Cyrillic and CJK, a colour escape in both forms, one cut short, and a lone surrogate."""
    samples = {"latin": (200, 40, 1, 5, 9, 0, "Boot Option Priorities and the quick brown fox"),
               "cyrillic": (120, 60, 1, 3, 10, 1, "Параметры загрузки системы"),
               "cjk": (90, 80, 3, 2, 12, 2, "起動オプションの優先順位と保存"),
               "escapes": (160, 30, 0, 1, 9, 1, "\x1b[31mred\x1b[0m and \\x1b[32mgreen\\x1b[0m, \x1b[1;33m cut"),
               "lines": (255, 255, 2, 0, 8, 0, "one\ntwo\tthree\r\nfour")}
    out = {name: bytes(head) + text.encode("utf-16-le")
           for name, (*head, text) in samples.items()}
    out["surrogate"] = bytes((100, 30, 1, 1, 9, 0)) + "ab".encode("utf-16-le") + b"\x00\xd8"
    return out


def from_firmware(firmware):
    generated = firmware / "generated" / "board"
    seeds = {"fuzz_ifr": {"board_forms": forms_package((generated / "board_forms.hii").read_bytes())},
             "fuzz_nvar": {name.stem: name.read_bytes() for name in sorted(generated.glob("*.nvar"))},
             "fuzz_bmp": {"logo": (generated / "logo.bmp").read_bytes()}}
    try:
        from PIL import Image
        picture = Image.new("RGB", (24, 16), (30, 120, 200))
        for kind, options in (("baseline", {}), ("progressive", {"progressive": True})):
            buffer = io.BytesIO()
            picture.save(buffer, "JPEG", quality=80, **options)
            seeds.setdefault("fuzz_jpeg", {})[kind] = buffer.getvalue()
        seeds["fuzz_images"] = pictures(Image)
    except ImportError:
        pass
    driver = (firmware / "flash_driver.efi").read_bytes()
    name = guid.parse(FLASH_DRIVER_FILE)
    files = [mkfv.driver_file(name, "FlashDriver", driver, [])]
    seeds["fuzz_update_image"] = {"flash_driver_volume": mkfv.volume(files, guid.parse(mkfv.DEFAULT_VOLUME_NAME))}
    return seeds


def main(argv):
    parser = argparse.ArgumentParser(prog="seeds.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--firmware", required=True, type=Path, help="a firmware build folder")
    parser.add_argument("--out", required=True, type=Path, help="where each target's folder is written")
    args = parser.parse_args(argv)
    seeds = {"fuzz_update_dns": dns_answers(), "fuzz_update_http": http_responses(),
             "fuzz_update_index": index_texts(), "fuzz_update_zip": zip_archives(),
             "fuzz_update_pppoe": pppoe_frames(), "fuzz_update_ppp": ppp_streams(),
             "fuzz_config": config_strings(), "fuzz_load_option": load_options(),
             "fuzz_legacy_order": legacy_orders(), "fuzz_signature_lists": signature_lists(),
             "fuzz_text_layout": texts()}
    seeds.update(from_firmware(args.firmware))
    for target, inputs in seeds.items():
        folder = args.out / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in inputs.items():
            (folder / name).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
