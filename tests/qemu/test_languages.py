"""The program's languages in OVMF: a text-mode prompt drawn in Japanese with the glyphs that
the driver's package list brings, judged by finding those glyphs' pixels in a screenshot; and
in graphical setup, F2 taking back a language chosen in the same visit.

OVMF puts its own "PlatformLang" back at every start when the stored code is none of its own;
the board keeps the language chosen last ("BoardPlatformLang") and puts it back."""

import struct

import pytest

from qemu import launcher
from test_walkthrough import (LANGUAGE_BUTTON, WALKTHROUGH, Walk, advanced_mode_shown, boot_in, crop, dialog_shown,
                              differs, enter_dashboard, language_list_shown, platform_language)
from test_security import NV_BS_RT, PASSWORDS_GUID, PROMPT, needs_post_password_check, password_variable

GLOBAL_VARIABLE_GUID = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"
BOARD_LANGUAGE_GUID = "3F0C5D1A-7B42-4E9D-9A61-2C8E4B70D315"
NV_BS = 3
CELL_HEIGHT = 19
JAPANESE_PROMPT = "パスワードを入力"  # the ja-JP text of the power-on password box's title


def text_glyphs():
    """{character: rows} from the build's simple-font package; a row is a string of 0 and 1,
    one a pixel, 8 or 16 wide."""
    data = (launcher.FIRMWARE / "resources" / "fonts" / "text_glyphs.pkg").read_bytes()
    narrow, wide = struct.unpack_from("<HH", data, 4)
    glyphs, position = {}, 8
    for count, size, bands in ((narrow, 22, 1), (wide, 44, 2)):
        for _ in range(count):
            character = struct.unpack_from("<H", data, position)[0]
            columns = [data[position + 3 + band * CELL_HEIGHT:position + 3 + (band + 1) * CELL_HEIGHT]
                       for band in range(bands)]
            glyphs[chr(character)] = ["".join(f"{column[y]:08b}" for column in columns) for y in range(CELL_HEIGHT)]
            position += size
    return glyphs


def text_bitmap(text, glyphs):
    """The rows that the console draws for text, one glyph after the other."""
    return ["".join(glyphs[c][y] for c in text) for y in range(CELL_HEIGHT)]


def find_bitmap(image, rows):
    """The top-left corner where the screenshot shows rows, as light on dark or dark on light."""
    grey = image.convert("L")
    width, height = grey.size
    pixels = grey.tobytes()
    anchor = max(range(CELL_HEIGHT), key=lambda y: rows[y].count("1"))
    for light in ("1", "0"):
        dark = "0" if light == "1" else "1"
        lines = ["".join(light if pixels[y * width + x] >= 128 else dark for x in range(width)) for y in range(height)]
        for y in range(height - CELL_HEIGHT + 1):
            x = lines[y + anchor].find(rows[anchor])
            while x >= 0:
                if all(lines[y + row][x:x + len(rows[row])] == rows[row] for row in range(CELL_HEIGHT)):
                    return x, y
                x = lines[y + anchor].find(rows[anchor], x + 1)
    return None


@needs_post_password_check
@pytest.mark.deadline(240)
def test_the_password_prompt_reads_in_japanese_on_the_text_console(boot):
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
             variables=[("QONFYKSetup", PASSWORDS_GUID, password_variable("user1"), NV_BS_RT),
                        ("PlatformLang", GLOBAL_VARIABLE_GUID, b"ja-JP\0", NV_BS_RT),
                        ("BoardPlatformLang", BOARD_LANGUAGE_GUID, b"ja-JP\0", NV_BS)])
    m.wait_for_log(r"board: PlatformLang \S+ becomes ja-JP, the language chosen last", 150)
    m.wait_for_log(PROMPT, 150)
    glyphs = text_glyphs()
    title = text_bitmap(JAPANESE_PROMPT, glyphs)
    shot = m.wait_for_screen(lambda image: find_bitmap(image, title) is not None, 30, "the Japanese prompt title")
    shot.save(m.config.state / "password_prompt_ja.png")
    # Every character of the title is a wide glyph: two columns each, as the box was measured.
    assert all(len(glyphs[c][0]) == 16 for c in JAPANESE_PROMPT)


SYSTEM_LANGUAGE_VALUE = (464, 420, 736, 452)  # Main's "System Language" row, its value column


def lit_pixels(image, box):
    """Pixels of text in a box: far lighter than any panel."""
    return sum(1 for p in crop(image, box).convert("L").getdata() if p > 110)


@pytest.mark.deadline(300)
def test_f2_puts_back_the_language_loaded_at_entry_and_main_shows_it(boot):
    machine = boot_in(boot, "en-US", "1024x768")
    walk = Walk(machine, WALKTHROUGH / "language-f2")
    enter_dashboard(machine)
    machine.press("F7", changes=False)
    machine.wait_for_screen(advanced_mode_shown, 30, "Advanced Mode")
    machine.move_pointer(900, 4)
    english = walk.keep("english", walk.settle())
    # Main's language question shows the language in use.
    assert lit_pixels(english, SYSTEM_LANGUAGE_VALUE) > 40, "the System Language row shows no value"
    mark = machine.log_mark()
    walk.click(*LANGUAGE_BUTTON)
    machine.wait_for_log(r"setup: language list of 9, line 0 selected", 15, after=mark)
    machine.wait_for_screen(language_list_shown, 15, "the language list")
    machine.press("Down")
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: language de-DE chosen", 15, after=mark)
    machine.wait_for_screen(lambda image: not language_list_shown(image), 15, "the list closed")
    machine.move_pointer(900, 4)
    german = walk.keep("german", walk.settle())
    assert differs(english, german, (504, 724, 1008, 764), pixels=50), "the footer is still English"
    assert platform_language(machine) == "de-DE"
    # F2 and its confirmation: the values loaded at entry come back, the language with them.
    machine.press("F2", changes=False)
    walk.keep("f2-question", machine.wait_for_screen(dialog_shown((232, 160, 560, 448)), 15, "the F2 question"))
    machine.press("Enter", changes=False)
    machine.wait_for_screen(lambda image: not dialog_shown((232, 160, 560, 448))(image), 15, "the question closed")
    back = walk.keep("after-f2", walk.settle())
    assert platform_language(machine) == "en-US"
    # The readings beside the monitor's labels change by the second; the form's prompts do not.
    # After the language list the focus frames the tab of the page shown (Main): the tabs after
    # it are compared.
    for box, what in (((210, 76, 768, 116), "the tabs"), ((504, 724, 1008, 764), "the footer"),
                      ((40, 140, 440, 530), "Main's prompts")):
        assert not differs(english, back, box, pixels=50), f"{what} are not English again"
    assert lit_pixels(back, SYSTEM_LANGUAGE_VALUE) > 40
