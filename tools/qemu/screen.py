"""Predicates over screenshots (PIL images), for waiting on the screen."""

from PIL import ImageChops, ImageDraw

# Parts of setup's Advanced Mode that change by themselves, as boxes (left, top, right, bottom)
# on the 1024 x 768 design: the top bar's clock, the hardware monitor's readings, and the Main
# page's System Time row, whose seconds tick.
ADVANCED_MODE_LIVE = ((0, 0, 1024, 72), (770, 72, 1024, 712), (448, 376, 576, 416))


def is_blank(image, threshold=8):
    """True when no pixel is brighter than `threshold` on any channel: nothing drawn yet."""
    return max(high for _, high in image.getextrema()) <= threshold


def is_placeholder(image):
    """True for QEMU's own "Guest has not initialized the display" frame: a 640x480 text
    screen whose only lit pixels are one line in the middle."""
    if image.size != (640, 480):
        return False
    box = image.convert("L").point(lambda v: 255 if v > 8 else 0).getbbox()
    return box is not None and box[1] >= 200 and box[3] <= 260


def guest_drew(image):
    """True once the guest has put something of its own on the screen."""
    return not is_blank(image) and not is_placeholder(image)


def masked(image, boxes):
    """The image with `boxes` (on the 1024 x 768 design, scaled to the image) painted black."""
    if not boxes:
        return image
    image = image.copy()
    draw = ImageDraw.Draw(image)
    width, height = image.size
    for left, top, right, bottom in boxes:
        draw.rectangle((left * width // 1024, top * height // 768, right * width // 1024 - 1,
                        bottom * height // 768 - 1), fill=0)
    return image


def differs(first, second, ignore=()):
    """True when two screenshots differ in size or in any pixel outside the `ignore` boxes."""
    if first.size != second.size or first.mode != second.mode:
        return True
    return ImageChops.difference(masked(first, ignore), masked(second, ignore)).getbbox() is not None


def changed_box(first, second):
    """The bounding box (left, top, right, bottom) of what changed, or None."""
    if first.size != second.size:
        return (0, 0, *second.size)
    return ImageChops.difference(first, second).getbbox()



def colour_count(image, colour, tolerance=0):
    """How many pixels of an RGB image are within `tolerance` of `colour` on every channel."""
    return sum(n for n, pixel in image.getcolors(1 << 20)
               if all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour)))
