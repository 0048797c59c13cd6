"""Predicates over screenshots (PIL images), for waiting on the screen."""

from PIL import ImageChops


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


def differs(first, second):
    """True when two screenshots differ in size or in any pixel."""
    if first.size != second.size or first.mode != second.mode:
        return True
    return ImageChops.difference(first, second).getbbox() is not None


def changed_box(first, second):
    """The bounding box (left, top, right, bottom) of what changed, or None."""
    if first.size != second.size:
        return (0, 0, *second.size)
    return ImageChops.difference(first, second).getbbox()

