"""Writes the host check's fixtures: a small PNG with known straight-alpha pixels, made by
PIL, and a zlib stream of a known text, made by Python's zlib. Both come from encoders other
than the ones we build, so a decoding fault cannot cancel out against an encoding one.

    make_fixtures.py OUTPUT_DIR
"""

import sys
import zlib
from pathlib import Path

from PIL import Image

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


if __name__ == "__main__":
    main(sys.argv[1])
