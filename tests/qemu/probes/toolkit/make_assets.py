"""Writes the pictures of the toolkit scene, each by an outside encoder (PIL): a PNG badge with
soft alpha edges, a JPEG photo-like gradient, a BMP tile and the pointer arrow.

    make_assets.py OUTPUT_DIR
"""

import sys
from pathlib import Path

from PIL import Image, ImageDraw


def badge(path):
    size, scale = 96, 4
    large = Image.new("RGBA", (size * scale, size * scale), (0, 0, 0, 0))
    draw = ImageDraw.Draw(large)
    draw.ellipse([8, 8, size * scale - 8, size * scale - 8], fill=(28, 236, 254, 255))
    draw.ellipse([80, 80, size * scale - 80, size * scale - 80], fill=(28, 236, 254, 0))
    large.resize((size, size), Image.LANCZOS).save(path)


def photo(path):
    width, height = 160, 96
    image = Image.new("RGB", (width, height))
    for y in range(height):
        for x in range(width):
            image.putpixel((x, y), (255 - x, 40 + y, 80 + (x + y) // 3))
    draw = ImageDraw.Draw(image)
    draw.rectangle([20, 20, 60, 60], fill=(242, 245, 247))
    image.save(path, quality=92, subsampling=2)


def tile(path):
    image = Image.new("RGB", (48, 48), (27, 33, 39))
    draw = ImageDraw.Draw(image)
    for i in range(0, 48, 12):
        draw.line([i, 0, i, 47], fill=(154, 167, 178))
        draw.line([0, i, 47, i], fill=(154, 167, 178))
    draw.rectangle([18, 18, 29, 29], fill=(255, 0, 55))
    image.save(path)


def arrow(path):
    image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    shape = [(2, 2), (2, 26), (8, 20), (13, 30), (17, 28), (12, 19), (21, 19)]
    draw.polygon(shape, fill=(242, 245, 247, 255), outline=(16, 20, 24, 255))
    image.save(path)


def main(output):
    output = Path(output)
    output.mkdir(parents=True, exist_ok=True)
    badge(output / "badge.png")
    photo(output / "photo.jpg")
    tile(output / "tile.bmp")
    arrow(output / "arrow.png")


if __name__ == "__main__":
    main(sys.argv[1])
