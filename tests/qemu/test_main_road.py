"""The main road in OVMF: DEL, edits by keyboard and pointer, the change review, the save with
its reset, and the values and the change log after it; the setup hot keys, the exit items and
the questions they ask.

Judged from outside: the variable store, the debug log (setup logs each question it asks, each
answer and each list it fills) and the screen."""

import re
import time

import pytest

from board_setup import offset
from qemu import screen, varstore

WAIT_STARTED = r"setup: power-on wait of (\d+) tenths of a second"
PAGES_ENTERED = r"setup: setup pages entered"
SETUP_GUID = "ec87d643-eba4-4bb5-a1e5-3f3e36b20da9"
EVENT_LOG_GUID = "4034591c-48ea-4cdc-864f-e7cb61cfd0f2"

# Bytes of the board's "Setup" variable (board/forms/board.forms).
SERIAL_PORT = offset("serialPort")
SERIAL_PORT_BASE = offset("serialPortBase")  # 16 bits
TPM_SUPPORT = offset("tpmSupport")
OWNER_NAME = offset("ownerName")  # UTF-16, 23 characters at most
PLATFORM_STATE = 424

# Questions by action code (the message dialog's armed action).
HELP, LOAD_PREVIOUS, LOAD_DEFAULTS, LEAVE_ADVANCED = 20, 4, 5, 16


def setup_bytes(machine):
    variable = varstore.VarStore(machine.config.vars).get("Setup", SETUP_GUID)
    assert variable is not None, "the board's Setup variable exists"
    return variable.data


def event_log(machine):
    variable = varstore.VarStore(machine.config.vars).get("BiosEventLog", EVENT_LOG_GUID)
    return [] if variable is None else variable.data.decode("utf-16-le").split("\0")[:-1]


def owner_name(data):
    text = data[OWNER_NAME:OWNER_NAME + 46].decode("utf-16-le")
    return text.split("\0")[0]


GROUND = (0x10, 0x14, 0x18)
PANEL = (0x1B, 0x21, 0x27)


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def at(image, x, y):
    return image.getpixel((x * image.width // 1024, y * image.height // 768))


def advanced_mode_shown(image):
    image = image.convert("RGB")
    return near(at(image, 772, 400), GROUND) and near(at(image, 1000, 700), PANEL) and near(at(image, 600, 4), PANEL)


def dashboard_shown(image):
    image = image.convert("RGB")
    return (near(at(image, 344, 240), GROUND) and near(at(image, 680, 240), GROUND)
            and near(at(image, 500, 400), GROUND) and near(at(image, 24, 100), PANEL)
            and near(at(image, 1000, 380), PANEL) and near(at(image, 1000, 690), PANEL))


def enter_setup(machine, after=0):
    machine.wait_for_log(WAIT_STARTED, 150, after=after)
    mark = machine.log_mark()
    machine.press("Delete", changes=False)
    machine.wait_for_log(PAGES_ENTERED, 120, after=mark)
    return to_advanced_mode(machine)


def to_advanced_mode(machine):
    """From the setup pages just entered: setup starts on the dashboard; F7 goes to Advanced Mode."""
    shot = machine.wait_for_screen(lambda image: dashboard_shown(image) or advanced_mode_shown(image), 60,
                                   "the dashboard or Advanced Mode")
    if dashboard_shown(shot):
        machine.press("F7", changes=False)
    machine.wait_for_screen(advanced_mode_shown, 60, "Advanced Mode")
    # The clock, the readings and Main's time row change by themselves; the pointer goes out
    # of the rows' way, and the first page settles.
    machine.live = screen.ADVANCED_MODE_LIVE
    machine.move_pointer(900, 700)
    settle(machine)
    return machine.log_mark()


def settle(machine):
    return machine.settle(1.0, 30)


def keys(machine, *names):
    """Each arrow or edit key is seen on screen before the next; Enter may change nothing
    that shows (a value taken, a toggle's small move), so it is paced instead."""
    for name in names:
        machine.press(name, changes=name != "Enter")


def question_asked(machine, action, after):
    return machine.wait_for_log(rf"setup: question \d+/\d+ for action {action}\b", 15, after=after)


def answered(machine, action, answer, after):
    return machine.wait_for_log(rf"setup: action {action} answered {answer}", 15, after=after)


def change_four_settings(machine):
    """The owner's name on Main (a string), then on the Advanced tab the serial port's base (a
    number), the TPM (a check box) and the serial port (a one-of). The pointer picks the tab
    and the first field; the keys do the rest."""
    click(machine, TAB_MAIN)
    click(machine, OWNER_NAME_FIELD)
    machine.type_text("Bob")
    machine.press("Enter", changes=False)  # the name is taken
    click(machine, TAB_ADVANCED)
    click(machine, SERIAL_PORT_BASE_FIELD)
    keys(machine, *["Backspace"] * 3)
    machine.type_text("2F8")
    machine.press("Enter", changes=False)
    keys(machine, "Up", "Up", "Enter")  # the TPM toggles off
    keys(machine, "Down", "Enter", "Up", "Enter")  # the serial port becomes Disabled


@pytest.mark.deadline(420)
def test_changes_are_reviewed_saved_logged_and_kept(machine):
    mark = enter_setup(machine)
    start = setup_bytes(machine)
    assert (start[SERIAL_PORT], start[TPM_SUPPORT]) == (1, 1), "the board's defaults"
    # The date and time rows show the clock's values (they are not edited here).
    values = machine.screenshot().convert("L").crop((456, 344, 620, 410))
    assert values.getextrema()[1] > 150, "the date and time rows show their values"
    change_four_settings(machine)
    machine.screenshot(machine.config.state / "main_road_edited.png")
    machine.press("F10", changes=False)
    machine.wait_for_log(r"setup: change review lists 4 lines", 20, after=mark)
    machine.screenshot(machine.config.state / "main_road_review.png")
    # Nothing reaches the store before the review's Ok.
    assert setup_bytes(machine) == start
    reset = machine.log_mark()
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: graphical setup left, reset 1", 30, after=reset)
    machine.wait_for_log(r"board: running the power-on flow", 150, after=reset)

    data = setup_bytes(machine)
    assert data[SERIAL_PORT] == 0
    assert data[SERIAL_PORT_BASE] | data[SERIAL_PORT_BASE + 1] << 8 == 0x2F8
    assert data[TPM_SUPPORT] == 0
    assert owner_name(data) == "Bob"
    # The Secure Boot and CSM bytes (424 on) follow the platform's own state through the board's
    # callbacks; every other byte is the user's.
    changed = {i for i, (a, b) in enumerate(zip(start, data)) if a != b and i < PLATFORM_STATE}
    edited = {SERIAL_PORT, SERIAL_PORT_BASE, SERIAL_PORT_BASE + 1, TPM_SUPPORT, *range(OWNER_NAME, OWNER_NAME + 6)}
    assert changed <= edited, f"nothing else changed: {sorted(changed - edited)}"
    log = event_log(machine)
    assert re.fullmatch(r"\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\]", log[0]), log
    assert sorted(log[1:]) == sorted([
        "Owner Name []->[Bob]",
        "Serial Port [Enabled]->[Disabled]",
        "Serial Port Base [3f8]->[2f8]",
        "Trusted Platform Module [Enabled]->[Disabled]",
    ])

    assert not re.search(r"fault|exception", machine.log_text("serial"), re.I)


@pytest.mark.deadline(300)
def test_a_change_reverted_lists_nothing_and_saves_nothing(machine):
    mark = enter_setup(machine)
    start = setup_bytes(machine)
    click(machine, TAB_ADVANCED)
    click(machine, TPM_OFF_HALF)  # the TPM off
    click(machine, TPM_ON_HALF)  # and on again
    machine.press("F10", changes=False)
    machine.wait_for_log(r"setup: change review lists 1 lines", 20, after=mark)
    reset = machine.log_mark()
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: graphical setup left, reset 1", 30, after=reset)
    machine.wait_for_log(r"board: running the power-on flow", 150, after=reset)
    assert setup_bytes(machine)[:PLATFORM_STATE] == start[:PLATFORM_STATE]
    assert event_log(machine) == [], "no change: no log"


@pytest.mark.deadline(300)
def test_hot_keys_ask_their_questions_and_escape_leaves_advanced_mode(machine):
    mark = enter_setup(machine)
    start = setup_bytes(machine)
    machine.focus_row("Owner Name")
    settle(machine)
    for key, action in (("F1", HELP), ("F2", LOAD_PREVIOUS), ("F5", LOAD_DEFAULTS)):
        step = machine.log_mark()
        machine.press(key, changes=False)
        question_asked(machine, action, step)
        if key == "F1":
            settle(machine)
            machine.screenshot(machine.config.state / "main_road_general_help.png")
        # Esc closes the question without an answer; the next key asks again.
        machine.press("Escape", changes=False)
        settle(machine)
        assert machine.log_text()[step:].count("setup: question") == 1, key
        assert "answered" not in machine.log_text()[step:], key
    # The focus came back to the row the questions were asked over: one Up goes to the row
    # above it.
    step = machine.log_mark()
    machine.press("Up", changes=False)
    machine.wait_for_log(r'setup: focus on "', 10, after=step)
    settle(machine)
    assert machine.focused(step) == "Security", machine.focused(step)
    machine.screenshot(machine.config.state / "focus_after_questions.png")
    # Shift+F10 is no hot key: nothing is asked, nothing reviewed.
    step = machine.log_mark()
    machine.press("Shift+F10", changes=False)
    machine.press("F11", changes=False)
    assert "setup: question" not in machine.log_text()[step:]
    assert "change review" not in machine.log_text()[step:]
    settle(machine)
    # A change on Main's own page (the owner's name), then Esc on it: "Quit without saving?";
    # Ok throws the change away and shows the front page, and setup goes on.
    click(machine, TAB_MAIN)
    click(machine, OWNER_NAME_FIELD)
    machine.type_text("X")
    machine.press("Enter", changes=False)
    # The page has taken the edit and moved the focus before Esc comes.
    machine.focus_row("Security", key="Up", limit=3)
    settle(machine)
    step = machine.log_mark()
    machine.press("Escape", changes=False)
    question_asked(machine, LEAVE_ADVANCED, step)
    machine.press("Enter", changes=False)
    answered(machine, LEAVE_ADVANCED, "yes", step)
    assert "graphical setup left" not in machine.log_text()[mark:]
    assert setup_bytes(machine)[:PLATFORM_STATE] == start[:PLATFORM_STATE]


@pytest.mark.deadline(300)
def test_f5_shows_the_default_on_the_page_at_once(machine):
    # The TPM switch is on by default. The defaults bring the focus back to the tab that chose
    # the page, so the default is shot with the focus off the switch too: only the switch's
    # position tells the shots apart.
    enter_setup(machine)
    click(machine, TAB_ADVANCED)
    click(machine, TPM_OFF_HALF)
    click(machine, TPM_ON_HALF)
    machine.focus_row("Serial Port", key="Down", limit=3)
    default = away(machine).crop(TPM_SWITCH)
    click(machine, TPM_OFF_HALF)
    edited = away(machine).crop(TPM_SWITCH)
    assert screen.differs(default, edited), "the switch went off"
    step = machine.log_mark()
    machine.press("F5", changes=False)
    question_asked(machine, LOAD_DEFAULTS, step)
    settle(machine)
    machine.press("Enter", changes=False)
    answered(machine, LOAD_DEFAULTS, "yes", step)
    shot = settle(machine)
    machine.screenshot(machine.config.state / "main_road_defaults.png")
    assert advanced_mode_shown(shot), "the page stays"
    assert not screen.differs(default, shot.crop(TPM_SWITCH)), "the switch shows the default"


@pytest.mark.deadline(300)
def test_f5_on_the_dashboard_keeps_the_dashboard(machine):
    # The defaults loaded from the dashboard leave it shown and working: F7 still leaves it.
    # The dashboard's fans and readings move, so it is waited for, never settled.
    machine.wait_for_log(WAIT_STARTED, 150)
    mark = machine.log_mark()
    machine.press("Delete", changes=False)
    machine.wait_for_log(PAGES_ENTERED, 120, after=mark)
    machine.wait_for_screen(dashboard_shown, 60, "the dashboard")
    time.sleep(1)
    machine.screenshot(machine.config.state / "main_road_dashboard.png")
    step = machine.log_mark()
    machine.press("F5", changes=False)
    question_asked(machine, LOAD_DEFAULTS, step)
    time.sleep(1)
    machine.press("Enter", changes=False)
    answered(machine, LOAD_DEFAULTS, "yes", step)
    time.sleep(1)
    shot = machine.wait_for_screen(dashboard_shown, 15, "the dashboard after the defaults")
    shot.save(machine.config.state / "main_road_dashboard_defaults.png")
    machine.press("F7", changes=False)
    machine.wait_for_screen(advanced_mode_shown, 60, "Advanced Mode")


@pytest.mark.deadline(300)
def test_the_first_key_after_f7_acts(machine):
    # The first time F7 leaves the dashboard, Right shows the next tab at once; back on the
    # dashboard and in again, Down moves the focus at once.
    enter_setup(machine)
    before = machine.screenshot()
    machine.press("Right", changes=False)
    after = settle(machine)
    assert screen.differs(before, after, machine.live), "the first Right shows another tab"
    machine.press("F7", changes=False)
    machine.wait_for_screen(dashboard_shown, 60, "the dashboard")
    machine.live = ()
    machine.press("F7", changes=False)
    machine.wait_for_screen(advanced_mode_shown, 60, "Advanced Mode")
    machine.live = screen.ADVANCED_MODE_LIVE
    focused = machine.focused()
    settle(machine)
    step = machine.log_mark()
    machine.press("Down", changes=False)
    machine.wait_for_log(r'setup: focus on "', 10, after=step)
    assert machine.focused(step) != focused, "the first Down moves the focus"


# Places on the 1024 x 768 screen.
TAB_MAIN, TAB_ADVANCED, TAB_EXIT = (160, 95), (343, 95), (711, 95)
OWNER_NAME_FIELD, SERIAL_PORT_BASE_FIELD = (600, 516), (600, 476)
TPM_OFF_HALF, TPM_ON_HALF = (510, 396), (476, 396)
TPM_SWITCH = (440, 380, 560, 412)
SERIAL_PORT_FIELD, FIRST_OPTION = (600, 436), (520, 467)
EXIT_ROW_Y = {1: 155, 2: 195, 3: 235, 4: 275, 5: 315, 6: 355, 7: 395, 9: 435, 10: 475}


def away(machine):
    """The screen with the pointer out of the rows' way."""
    machine.move_pointer(900, 700)
    return settle(machine)


def click(machine, place):
    # The pointer comes to rest first: a press where it already stands is one the board's
    # tablet reports with its place.
    machine.move_pointer(*place)
    time.sleep(0.5)
    machine.click(*place)
    settle(machine)


@pytest.mark.deadline(420)
def test_the_pointer_alone_changes_a_one_of_and_a_check_box_and_saves_through_the_review(machine):
    enter_setup(machine)
    start = setup_bytes(machine)
    click(machine, TAB_ADVANCED)
    click(machine, TPM_OFF_HALF)
    click(machine, SERIAL_PORT_FIELD)  # the list opens under the field
    click(machine, FIRST_OPTION)  # "Disabled"
    machine.screenshot(machine.config.state / "main_road_pointer.png")
    click(machine, TAB_EXIT)
    # Exit item 9 opens the change review.
    step = machine.log_mark()
    click(machine, (125, EXIT_ROW_Y[9]))
    machine.wait_for_log(r"setup: change review lists 2 lines", 20, after=step)
    settle(machine)
    machine.screenshot(machine.config.state / "main_road_pointer_review.png")
    assert setup_bytes(machine) == start
    reset = machine.log_mark()
    # The review's Ok, found on the dialog's button row.
    shot = machine.screenshot().convert("RGB")
    ok = find_button(shot, "Ok")
    click(machine, ok)
    machine.wait_for_log(r"setup: graphical setup left, reset 1", 30, after=reset)
    machine.wait_for_log(r"board: running the power-on flow", 150, after=reset)
    data = setup_bytes(machine)
    assert (data[SERIAL_PORT], data[TPM_SUPPORT]) == (0, 0)
    assert sorted(event_log(machine)[1:]) == ["Serial Port [Enabled]->[Disabled]",
                                              "Trusted Platform Module [Enabled]->[Disabled]"]


def find_button(shot, label):
    """The middle of the review's Ok button: the dialog's buttons stand on its lowest row of
    accent-bordered boxes; Ok is the left one."""
    accent = (0x1C, 0xEC, 0xFE)
    rows = {}
    for y in range(300, 740, 2):
        xs = [x for x in range(200, 824, 2) if near(shot.getpixel((x, y)), accent, 40)]
        if len(xs) > 20:
            rows[y] = xs
    assert rows, f"no {label} button found"
    y = max(rows)
    xs = rows[y]
    return (xs[0] + 40, y - 14)


@pytest.mark.deadline(420)
def test_every_exit_item_asks_its_own_question(machine):
    enter_setup(machine)
    click(machine, TAB_EXIT)
    expected = {1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 6, 7: 7, 10: 10}
    for item, action in expected.items():
        step = machine.log_mark()
        click(machine, (125, EXIT_ROW_Y[item]))
        pattern = rf"setup: question \d+/\d+ for action {action}\b"
        if not re.search(pattern, machine.log_text()[step:]):
            # A press that came while the page took the focus back is pressed again.
            click(machine, (125, EXIT_ROW_Y[item]))
        question_asked(machine, action, step)
        settle(machine)
        machine.press("Escape", changes=False)  # no answer: the exit page again
        settle(machine)
        assert "answered" not in machine.log_text()[step:], item
    step = machine.log_mark()
    click(machine, (125, EXIT_ROW_Y[9]))
    machine.wait_for_log(r"setup: change review lists 1 lines", 20, after=step)
