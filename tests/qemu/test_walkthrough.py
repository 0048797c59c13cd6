"""Setup as a new user meets it, in English, German and Japanese on a 768-line and a 600-line
screen: the power-on prompt and its boot device list, the dashboard, every Advanced Mode tab
and two sub pages, the message, password, change review and edit box dialogs, the settings
profile page, the language list, the fan page and the boot menu. Keys and the pointer share the walk. Each step is judged by the log or the screen before its screenshot is kept in
build/walkthrough/LANGUAGE-SIZE/NN-name.png, for a person to look at.

Choosing a language in the list switches the whole screen at once and writes "PlatformLang";
the choice outlives the save's reset."""

import re
import shutil
import time

import pytest
from PIL import ImageChops

from qemu import launcher, varstore
from qemu.machine import WaitTimeout

WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"
GLOBAL_VARIABLE_GUID = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"
BOARD_LANGUAGE_GUID = "3F0C5D1A-7B42-4E9D-9A61-2C8E4B70D315"
TEST_DEVICES_GUID = "5B1E7C40-2A9D-4F63-8C17-3E90A24D6B21"
NV_BS = 3
NV_BS_RT = 7
WALKTHROUGH = launcher.ROOT / "build" / "walkthrough"

GROUND = (0x10, 0x14, 0x18)
PANEL = (0x1B, 0x21, 0x27)
PANEL_RAISED = (0x23, 0x2A, 0x31)

# The languages in the board's "PlatformLangCodes" order: the lines of the language list.
LANGUAGE_LINES = ["en-US", "de-DE", "es-ES", "fr-FR", "ja-JP", "ko-KR", "ru-RU", "zh-Hans", "zh-Hant"]
SIZES = {"1024x768": [], "1024x600": [("BoardFirmwareModes", TEST_DEVICES_GUID, b"\x01", NV_BS_RT)]}
TABS = ["favorites", "main", "tuning", "advanced", "monitor", "boot", "tool", "exit"]
LANGUAGE_BUTTON = (452, 32)  # the first of the top bar's tool buttons
FORM_COLUMN = (32, 130, 760, 590)  # the form page's rows, below the tabs and above the help
SECURITY_LINK = (100, 475)  # Main's "Security" row
SETTINGS_PROFILE_ROW = (100, 315)  # the Tool page's "Settings Profile"
PASSWORD_ROW = (120, 236)  # the Security page's "Administrator Password" question, below its path
LANGUAGE_LIST = (384, 55, 584, 279)  # the list drops 3 pixels below the button
EMPTY_FOLDER_LIST = (560, 240, 960, 620)  # inside the profile page's folder list, clear of its frame


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def at(image, x, y):
    """The pixel at a place of the 1024 x 768 design, on a screen of either size."""
    width, height = image.size
    return image.convert("RGB").getpixel((x * width // 1024, y * height // 768))


def crop(image, box):
    width, height = image.size
    x0, y0, x1, y1 = box
    return image.convert("RGB").crop((x0 * width // 1024, y0 * height // 768, x1 * width // 1024, y1 * height // 768))


def differs(a, b, box, pixels=200):
    diff = ImageChops.difference(crop(a, box).convert("L"), crop(b, box).convert("L"))
    return diff.point(lambda v: 255 if v > 40 else 0).histogram()[255] > pixels


def advanced_mode_shown(image):
    return near(at(image, 772, 400), GROUND) and near(at(image, 1000, 700), PANEL) and near(at(image, 600, 4), PANEL)


def dashboard_shown(image):
    return (near(at(image, 344, 240), GROUND) and near(at(image, 680, 240), GROUND)
            and near(at(image, 24, 100), PANEL) and near(at(image, 1000, 380), PANEL))


def fan_page_shown(image):
    """The fan page's shade over the top bar and its panel across the whole width."""
    return near(at(image, 600, 4), GROUND) and near(at(image, 1016, 400), PANEL)


def dialog_shown(box):
    """A dialog's raised title band and its panel, inside its box (x, y, width, height)."""
    x, y, width, height = box
    return lambda image: (near(at(image, x + width - 24, y + 28), PANEL_RAISED)
                          and near(at(image, x + 12, y + height - 12), PANEL))


def language_list_shown(image):
    """The list's rows wear the raised panel from their first frame: most of the list's place is
    that colour, and none of it is bare black."""
    pixels = list(crop(image, LANGUAGE_LIST).getdata())
    raised = sum(1 for p in pixels if near(p, PANEL_RAISED, 3))
    black = sum(1 for p in pixels if p == (0, 0, 0))
    return raised > len(pixels) // 2 and black < len(pixels) // 100


class Walk:
    """Screenshots of one walk, numbered in the order they were taken."""

    def __init__(self, machine, folder):
        self.machine = machine
        self.folder = folder
        self.count = 0
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)

    def keep(self, name, shot=None):
        shot = shot if shot is not None else self.machine.screenshot()
        shot.save(self.folder / f"{self.count:02d}-{name}.png")
        self.count += 1
        return shot

    def click(self, x, y):
        """A click at a place of the design: the pointer there first, as a hand does."""
        shot = self.machine.screenshot()
        width, height = shot.size
        self.machine.move_pointer(x * width // 1024, y * height // 768)
        time.sleep(0.2)
        self.machine.click(x * width // 1024, y * height // 768)

    def settle(self, box=(0, 72, 1024, 768), quiet=0.8, timeout=15):
        """The screen once two looks `quiet` seconds apart agree in box (the clock ticks above it)."""
        last = self.machine.screenshot()
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            time.sleep(quiet)
            shot = self.machine.screenshot()
            if not differs(last, shot, box, pixels=0):
                return shot
            last = shot
        return last


def boot_in(boot, language, size, usb=None):
    variables = [("PlatformLang", GLOBAL_VARIABLE_GUID, language.encode() + b"\0", NV_BS_RT),
                 ("BoardPlatformLang", BOARD_LANGUAGE_GUID, language.encode() + b"\0", NV_BS)]
    return boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
                variables=variables + SIZES[size], usb=usb)


def enter_dashboard(machine):
    machine.wait_for_log(WAIT_STARTED, 150)
    mark = machine.log_mark()
    machine.press("Delete", changes=False)
    machine.wait_for_log(r"setup: dashboard shown", 120, after=mark)
    return machine.wait_for_screen(dashboard_shown, 60, "the dashboard")


def enter_by_boot_menu(walk):
    """F8 at the prompt: the boot devices in the popup list dialog, its last line "Enter Setup"."""
    machine = walk.machine
    mark = machine.log_mark()
    machine.press("F8", changes=False)
    machine.wait_for_log(r"setup: graphical setup on", 120, after=mark)
    machine.wait_for_screen(dialog_shown((312, 144, 400, 480)), 30, "the boot device list")
    walk.keep("dialog-list", walk.settle(box=(0, 0, 1024, 768)))
    machine.press("End")
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: dashboard shown", 120, after=mark)
    return machine.wait_for_screen(dashboard_shown, 60, "the dashboard")


def name_a_profile(walk):
    """The Tool page's "Settings Profile" and its F2, which asks a name in the edit box dialog."""
    machine = walk.machine
    before = walk.settle(FORM_COLUMN)
    show_tab(walk, TABS.index("tool"), before)
    mark = machine.log_mark()
    walk.click(*SETTINGS_PROFILE_ROW)
    machine.wait_for_log(r"profile: dialog shown, [1-9]\d* USB drives", 30, after=mark)
    profiles = walk.keep("profiles", walk.settle(box=(0, 0, 1024, 768)))
    # The stick holds no profile: the folder list is empty, and as raised as the drive list.
    pixels = list(crop(profiles, EMPTY_FOLDER_LIST).getdata())
    assert sum(1 for p in pixels if near(p, PANEL_RAISED, 3)) > 0.9 * len(pixels), "the folder list is not a list"
    machine.press("F2")
    walk.keep("dialog-edit", walk.settle(box=(0, 0, 1024, 768)))
    assert differs(profiles, machine.screenshot(), (0, 0, 1024, 768)), "F2 showed no edit box"
    # Esc cancels the box alone: the profile page is back, and its own Esc asks before leaving.
    machine.press("Escape")
    machine.wait_for_screen(lambda image: not differs(image, profiles, (0, 88, 1024, 768)), 15,
                            "the profile page after the edit box")
    mark = machine.log_mark()
    machine.press("Escape")
    machine.wait_for_log(r"setup: message \d+/\d+", 15, after=mark)
    walk.settle(box=(0, 0, 1024, 768))
    machine.press("Enter", changes=False)
    machine.wait_for_screen(advanced_mode_shown, 30, "the Tool page after the profile page")


def open_sub_page(walk, before, key, name):
    """A key that opens a sub page in the form column; Esc comes back to the page before."""
    walk.machine.press(key, changes=False)
    walk.machine.wait_for_screen(lambda image: differs(image, before, FORM_COLUMN), 10, name)
    walk.keep(name, walk.settle(FORM_COLUMN))
    walk.machine.press("Escape", changes=False)
    walk.machine.wait_for_screen(lambda image: not differs(image, before, FORM_COLUMN), 10, f"back from {name}")
    return walk.settle(FORM_COLUMN)


def show_tab(walk, index, before):
    """Clicks a tab until the form column shows other rows than before (a click that lands while
    a page still builds can be lost)."""
    for _ in range(3):
        walk.click(16 + 8 + index * 92 + 44, 96)
        try:
            walk.machine.wait_for_screen(lambda image: differs(image, before, FORM_COLUMN), 8, f"tab {index + 1}")
        except WaitTimeout:
            continue
        return walk.settle(FORM_COLUMN)
    raise AssertionError(f"tab {index + 1} ({TABS[index]}) did not show its rows")


@pytest.mark.parametrize("size", list(SIZES))
@pytest.mark.parametrize("language", ["en-US", "de-DE", "ja-JP"])
@pytest.mark.deadline(230)
def test_walkthrough(boot, language, size, tmp_path):
    stick = tmp_path / "stick"
    stick.mkdir()
    machine = boot_in(boot, language, size, usb=stick)
    walk = Walk(machine, WALKTHROUGH / f"{language}-{size}")
    machine.wait_for_log(rf"board: PlatformLang \S+ becomes {language}|setup: power-on wait", 150)
    machine.wait_for_log(WAIT_STARTED, 150)
    walk.keep("prompt")
    # By keyboard: F8 at the prompt lists the boot devices and "Enter Setup", which opens the
    # dashboard; there F8 opens its boot menu, Esc closes it, F6 the fan page.
    shot = enter_by_boot_menu(walk)
    assert shot.size == tuple(int(v) for v in size.split("x"))
    walk.keep("dashboard", walk.settle((0, 72, 1024, 690)))
    boot_menu = dialog_shown((272, 168, 480, 432))
    for _ in range(3):
        machine.press("F8", changes=False)
        try:
            machine.wait_for_screen(boot_menu, 10, "the boot menu")
            break
        except WaitTimeout:
            continue
    else:
        raise AssertionError("F8 did not open the dashboard's boot menu")
    walk.keep("boot-menu", walk.settle((0, 72, 1024, 690)))
    machine.press("Escape", changes=False)
    machine.wait_for_screen(dashboard_shown, 15, "the dashboard after the boot menu")
    # F7 switches to Advanced Mode; by pointer every tab in turn.
    machine.press("F7", changes=False)
    before = machine.wait_for_screen(advanced_mode_shown, 30, "Advanced Mode")
    machine.move_pointer(900, 4)
    before = walk.keep("advanced-mode", walk.settle(FORM_COLUMN))
    for index in [0] + list(range(2, len(TABS))) + [1]:
        before = walk.keep(f"tab-{TABS[index]}", show_tab(walk, index, before))
        if TABS[index] == "advanced":
            # By keyboard: Enter on the focused link opens its sub page, Esc comes back.
            before = open_sub_page(walk, before, "Enter", "advanced-sub-page")
    # By pointer: Main's "Security" link, and there the administrator password's dialog.
    walk.click(*SECURITY_LINK)
    machine.wait_for_screen(lambda image: differs(image, before, FORM_COLUMN), 10, "the Security page")
    security = walk.keep("main-sub-page", walk.settle(FORM_COLUMN))
    walk.click(*PASSWORD_ROW)
    walk.keep("dialog-password", machine.wait_for_screen(lambda image: differs(image, security, (232, 200, 792, 560)),
                                                         10, "the password dialog"))
    machine.press("Escape", changes=False)
    # The row that opened the dialog has the focus again, so only the place below the rows is
    # compared with the page as it was.
    machine.wait_for_screen(lambda image: not differs(image, security, (232, 290, 792, 560)), 20,
                            "the Security page again")
    machine.press("Escape", changes=False)
    machine.wait_for_screen(lambda image: differs(image, security, FORM_COLUMN), 10, "the Main page again")
    # The dialogs: F1's message, F10's review (Esc leaves each).
    for key, box, name in (("F1", (232, 160, 560, 448), "message"), ("F10", (192, 128, 640, 512), "review")):
        machine.press(key, changes=False)
        walk.keep(f"dialog-{name}", machine.wait_for_screen(dialog_shown(box), 15, f"the {name} dialog"))
        machine.press("Escape", changes=False)
        machine.wait_for_screen(lambda image: not dialog_shown(box)(image), 15, f"the {name} dialog closed")
    # The edit box, where a settings profile is named.
    name_a_profile(walk)
    # By pointer: the language list drops below its button, on the language in use.
    machine.move_pointer(900, 4)
    walk.settle()
    mark = machine.log_mark()
    walk.click(*LANGUAGE_BUTTON)
    line = LANGUAGE_LINES.index(language)
    machine.wait_for_log(rf"setup: language list of 9, line {line} selected", 15, after=mark)
    walk.keep("language-list", machine.wait_for_screen(language_list_shown, 15, "the language list"))
    machine.press("Escape", changes=False)
    machine.wait_for_screen(lambda image: not language_list_shown(image), 15, "the language list closed")
    # F6: the fan page (a key that lands while the page still settles can be lost: again).
    walk.settle()
    for _ in range(3):
        machine.press("F6", changes=False)
        try:
            walk.keep("fan-page", machine.wait_for_screen(fan_page_shown, 10, "the fan page"))
            break
        except WaitTimeout:
            continue
    else:
        raise AssertionError("F6 did not open the fan page")
    assert not re.search(r"fault|exception", machine.log_text("serial"), re.I)


def platform_language(machine):
    variable = varstore.VarStore(machine.config.vars).get("PlatformLang", GLOBAL_VARIABLE_GUID.lower())
    return None if variable is None else variable.data.rstrip(b"\0").decode()


@pytest.mark.deadline(300)
def test_choosing_german_switches_the_screen_at_once_and_outlives_the_reset(boot):
    machine = boot_in(boot, "en-US", "1024x768")
    walk = Walk(machine, WALKTHROUGH / "language-choice")
    enter_dashboard(machine)
    machine.press("F7", changes=False)
    machine.wait_for_screen(advanced_mode_shown, 30, "Advanced Mode")
    machine.move_pointer(900, 4)
    english = walk.keep("english", walk.settle())
    mark = machine.log_mark()
    walk.click(*LANGUAGE_BUTTON)
    machine.wait_for_log(r"setup: language list of 9, line 0 selected", 15, after=mark)
    machine.wait_for_screen(language_list_shown, 15, "the language list")
    # Down to "Deutsch", Enter: the list closes and every text is German at once.
    machine.press("Down")
    walk.keep("list-on-german")
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: language de-DE chosen", 15, after=mark)
    machine.wait_for_screen(lambda image: not language_list_shown(image), 15, "the list closed")
    german = walk.keep("german", walk.settle())
    # The tool buttons, the tabs and the footer read otherwise; the store has the code already.
    for box, what in (((16, 76, 768, 116), "the tabs"), ((504, 724, 1008, 764), "the footer"),
                      ((776, 72, 1008, 400), "the monitor's labels")):
        assert differs(english, german, box, pixels=50), what
    assert platform_language(machine) == "de-DE"
    # The save's reset: the board puts the chosen language back, and setup opens in it.
    mark = machine.log_mark()
    machine.press("F10", changes=False)
    machine.wait_for_screen(dialog_shown((192, 128, 640, 512)), 15, "the change review")
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: graphical setup left, reset 1", 30, after=mark)
    machine.wait_for_log(WAIT_STARTED, 150, after=mark)
    assert platform_language(machine) == "de-DE"
    enter_dashboard(machine)
    machine.press("F7", changes=False)
    machine.wait_for_screen(advanced_mode_shown, 30, "Advanced Mode after the reset")
    machine.move_pointer(900, 4)
    again = walk.keep("german-after-reset", walk.settle())
    # Main's tab and the one before it are left out: before the reset the focus framed Main's
    # tab, now it is on a row.
    assert not differs(german, again, (210, 76, 768, 116), pixels=50), "the tabs are still German"
