"""Writes the host check's fixtures: a small PNG with known straight-alpha pixels, made by
PIL, and a known text as a zlib stream and as an LZMA stream, made by Python's modules.
With --badge it writes only badge.png, the picture that the firmware probe decodes: an
accent ring with soft edges, so that its alpha shows on the screen. Both come from encoders other
than the ones we build, so a decoding fault cannot cancel out against an encoding one.

    make_fixtures.py OUTPUT_DIR
    make_fixtures.py --badge OUTPUT_FILE
"""

import lzma
import sys
import zlib
from pathlib import Path

from PIL import Image, ImageDraw

# Rows of (red, green, blue, alpha); the check holds the same table.
PIXELS = [
    [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0)],
    [(16, 20, 24, 255), (28, 236, 254, 255), (242, 245, 247, 64)],
]
TEXT = b"gfx probe: inflate " * 200


def main(output):
    output = Path(output)
    output.mkdir(parents=True, exist_ok=True)
    image = Image.new("RGBA", (len(PIXELS[0]), len(PIXELS)))
    image.putdata([pixel for row in PIXELS for pixel in row])
    image.save(output / "fixture.png")
    (output / "fixture.z").write_bytes(zlib.compress(TEXT, 9))
    # The raw LZMA layout: 5 bytes of properties, the 64-bit length, then the stream.
    (output / "fixture.lzma").write_bytes(lzma.compress(TEXT, format=lzma.FORMAT_ALONE))


def badge(path):
    # Drawn four times larger and reduced, which leaves partly covered pixels at the edges.
    size, scale = 64, 4
    large = Image.new("RGBA", (size * scale, size * scale), (0, 0, 0, 0))
    ImageDraw.Draw(large).ellipse((8 * scale, 8 * scale, 56 * scale, 56 * scale), outline=(28, 236, 254, 255),
                                  width=6 * scale)
    large.resize((size, size), Image.LANCZOS).save(path)


if __name__ == "__main__":
    if sys.argv[1] == "--badge":
        badge(sys.argv[2])
    else:
        main(sys.argv[1])
