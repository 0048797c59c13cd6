"""Writes the pictures that the power-on decoders' tests read: BMP and JPEG files made by an
outside encoder (PIL), the exact pixels beside each as raw RGB, and a few JPEG streams laid
out by hand where the encoder has no switch for the layout (tables in one segment, restart
markers)."""

import importlib.util
import struct
import sys
from pathlib import Path

from PIL import Image


def _toolkit_pictures():
    """The toolkit's fixture script, whose patterns these pictures share."""
    path = Path(__file__).resolve().parents[3] / "toolkit" / "fixtures" / "make_pictures.py"
    spec = importlib.util.spec_from_file_location("toolkit_pictures", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


TOOLKIT = _toolkit_pictures()
smooth = TOOLKIT.smooth


def pattern(width, height):
    return TOOLKIT.pattern(width, height, alpha=False).convert("RGB")


def segments(jpeg):
    """(marker, body) pairs up to the scan, then the rest of the stream."""
    at, out = 2, []
    while True:
        marker = jpeg[at + 1]
        length = struct.unpack_from(">H", jpeg, at + 2)[0]
        if marker == 0xDA:
            return out, jpeg[at:]
        out.append((marker, jpeg[at + 4:at + 2 + length]))
        at += 2 + length


def merge_tables(jpeg):
    """The same stream with both quantisation tables in one DQT and all four Huffman tables
    in one DHT segment."""
    parts, scan = segments(jpeg)
    dqt = b"".join(body for marker, body in parts if marker == 0xDB)
    dht = b"".join(body for marker, body in parts if marker == 0xC4)
    rest = [(m, b) for m, b in parts if m not in (0xDB, 0xC4)]
    rest.insert(0, (0xDB, dqt))
    rest.insert(1, (0xC4, dht))
    out = b"\xFF\xD8" + b"".join(b"\xFF" + bytes([m]) + struct.pack(">H", len(b) + 2) + b for m, b in rest)
    return out + scan


class Bits:
    def __init__(self):
        self.out, self.acc, self.count = bytearray(), 0, 0

    def put(self, value, length):
        for i in reversed(range(length)):
            self.acc = self.acc << 1 | (value >> i) & 1
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc, self.count = 0, 0

    def flush(self):
        while self.count:
            self.put(1, 1)


def restart_stream(greys, columns, interval):
    """A 4:4:4 stream of flat grey 8x8 MCUs (DC only) with a restart marker after every
    `interval` MCUs. Quantisation 1; DC codes are 4 bits per category, AC has only EOB."""
    dc_table = bytes([0] * 3 + [12] + [0] * 12) + bytes(range(12))
    ac_table = bytes([1] + [0] * 15) + b"\x00"
    rows = len(greys) // columns
    header = b"\xFF\xD8"
    header += b"\xFF\xDB" + struct.pack(">H", 2 + 2 * 65) + b"\x00" + b"\x01" * 64 + b"\x01" + b"\x01" * 64
    header += b"\xFF\xC0" + struct.pack(">HBHHB", 17, 8, rows * 8, columns * 8, 3) + bytes(
        [1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1])
    tables = b"\x00" + dc_table + b"\x01" + dc_table + b"\x10" + ac_table + b"\x11" + ac_table
    header += b"\xFF\xC4" + struct.pack(">H", 2 + len(tables)) + tables
    header += b"\xFF\xDD" + struct.pack(">HH", 4, interval)
    header += b"\xFF\xDA" + struct.pack(">HB", 12, 3) + bytes([1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0])
    bits, predictor, data = Bits(), 0, bytearray()

    def dc(value):
        category = abs(value).bit_length()
        bits.put(category, 4)
        if category:
            bits.put(value if value > 0 else value + (1 << category) - 1, category)

    for index, grey in enumerate(greys):
        level = 8 * (grey - 128)
        dc(level - predictor)
        predictor = level
        bits.put(0, 1)  # EOB
        for _ in range(2):  # Cb, Cr: no difference, EOB
            dc(0)
            bits.put(0, 1)
        if (index + 1) % interval == 0 and index + 1 < len(greys):
            bits.flush()
            data += bits.out + bytes([0xFF, 0xD0 + (index // interval) % 8])
            bits.out, predictor = bytearray(), 0
    bits.flush()
    data += bits.out
    return header + bytes(data) + b"\xFF\xD9"


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    rgb = pattern(13, 5)
    rgb.save(out / "rgb24.bmp")
    (out / "rgb24.rgb").write_bytes(rgb.tobytes())
    rgba = pattern(5, 3).convert("RGBA")
    rgba.save(out / "rgb32.bmp")
    (out / "rgb32.rgb").write_bytes(rgba.convert("RGB").tobytes())
    rgb.convert("P", palette=Image.ADAPTIVE, colors=16).save(out / "indexed8.bmp")
    (out / "indexed8.rgb").write_bytes(Image.open(out / "indexed8.bmp").convert("RGB").tobytes())
    mono = Image.new("1", (10, 3))
    for x in range(10):
        for y in range(3):
            mono.putpixel((x, y), (x + y) % 3 == 0)
    mono.save(out / "mono1.bmp")
    (out / "mono1.rgb").write_bytes(mono.convert("RGB").tobytes())

    for name, size, sampling in (("smooth444", (20, 10), 0), ("smooth420", (32, 16), 2)):
        picture = smooth(*size)
        picture.save(out / f"{name}.jpg", quality=95, subsampling=sampling)
        (out / f"{name}.rgb").write_bytes(picture.tobytes())
    (out / "merged444.jpg").write_bytes(merge_tables((out / "smooth444.jpg").read_bytes()))
    smooth(17, 9).save(out / "progressive.jpg", quality=90, progressive=True)
    smooth(16, 16).save(out / "422.jpg", quality=90, subsampling=1)
    greys = [40, 80, 120, 160, 200, 60, 100, 140]
    (out / "restart.jpg").write_bytes(restart_stream(greys, 4, 2))
    (out / "restart.grey").write_bytes(bytes(greys))
    (out / "stamp").write_text("ok\n")


if __name__ == "__main__":
    main()
