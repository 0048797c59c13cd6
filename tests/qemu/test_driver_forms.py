"""Another driver's forms, live: the board's test driver shows its form set through the form
browser, answers its callbacks with the browser's action requests, guards a level with a
no-submit condition, and publishes and withdraws a second form set while setup runs. OVMF's
RAM disk and iSCSI pages are driven the same way. Judged from outside: the debug log (the
focus line names the row that has the focus), the screen and the variable store."""

import re
import time

import pytest

from qemu import launcher, varstore
from qemu.machine import FOCUS_LINE, POLL, WaitTimeout
from test_main_road import enter_setup
from test_ovmf_forms import NIC, text_lines

TEST_DEVICES_GUID = "5B1E7C40-2A9D-4F63-8C17-3E90A24D6B21"
TEST_FORMS_GUID = "3E1C9F20-7A4B-4D2E-9C51-6B08D4F3A7E2"
NV_BS_RT = 7
INSTALLED, SEND_FORM_AT_START = 1, 2
PAGES_ENTERED = r"setup: setup pages entered over (\d+) engine pages"
QUESTION = r"setup: question \d+/\d+ for action (\d+)"
NO_SUBMIT = r"setup: a submit check on question 1 fails"
LEFT = "setup: graphical setup left"
DEFAULT_LEVEL = 5
INITIATOR = "iqn.2026-12.example:board"

# The rows of board/forms/test_forms.forms that take the focus, in order, and for each request
# row the question id and the UEFI action request its callback answers with.
ROWS = ["Test Level", "Test Mode", "Request Submit", "Request Exit", "Request Reset", "Request Form Apply",
        "Request Form Discard", "Request Form Submit and Exit", "Request Form Discard and Exit",
        "Publish Extra Forms", "Withdraw Extra Forms"]
REQUESTS = {"Request Submit": (3, 2), "Request Exit": (4, 3), "Request Reset": (5, 1),
            "Request Form Apply": (6, 6), "Request Form Discard": (7, 7),
            "Request Form Submit and Exit": (8, 4), "Request Form Discard and Exit": (9, 5)}
TAB_ADVANCED = (343, 95)
# Any focus line, named or not: it shows that a key moved the focus.
FOCUS_MOVED = re.compile(r"setup: focus on ")


def driver_machine(boot, mode, extra=()):
    return boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", extra=list(extra),
                variables=[("BoardTestDriver", TEST_DEVICES_GUID, bytes([mode]), NV_BS_RT)])


def stored_level(machine):
    variable = varstore.VarStore(machine.config.vars).get("BoardTestForms", TEST_FORMS_GUID)
    assert variable is not None and len(variable.data) == 2, "the driver keeps its settings"
    return variable.data[0]


def reach(machine, text):
    """Moves the focus to the row named `text`, down first, then up. After a dialog the page
    may take a key to find its focus again, hence a last try down."""
    for key in ("Down", "Up", "Down"):
        try:
            machine.focus_row(text, key)
            return machine.settle()
        except WaitTimeout:
            continue
    raise WaitTimeout(f"no row {text!r} on the page; the focus is on {machine.focused()!r}")


def page_rows(machine, limit=60, wait=2.0):
    """The names of the page's rows, walked once down to its last row and once up to its first.
    A direction ends where the focus stops moving: two presses in a row that move nothing (one
    may be dropped while the product is busy), or a row met again."""
    rows = []
    machine.settle()
    for key in ("Down", "Up"):
        met, still = [], 0
        for _ in range(limit):
            mark = machine.log_mark()
            machine.press(key, changes=False)
            try:
                machine.wait_for_log(FOCUS_MOVED.pattern, wait, after=mark)
            except WaitTimeout:
                still += 1
                if still == 2:
                    break
                continue
            still = 0
            # A move may pass over a row or panel first: the last line of the move counts.
            time.sleep(POLL)
            named = FOCUS_LINE.findall(machine.log_text(), mark)
            name = named[-1] if named else None
            if name is not None and name in met:
                break
            met.append(name)
        rows += [name for name in met if name is not None and name not in rows]
    return rows


def set_level(machine, value):
    reach(machine, "Test Level")
    machine.press("Backspace", changes=False)
    machine.press("Backspace", changes=False)
    machine.type_text(str(value))
    machine.press("Enter", changes=False)
    machine.settle()


def request(machine, row):
    """Enter on a request row: the driver's callback answers; returns the log mark before."""
    reach(machine, row)
    mark = machine.log_mark()
    machine.press("Enter", changes=False)
    question, answer = REQUESTS[row]
    machine.wait_for_log(rf"board: test driver: question {question} answers with request {answer}\b", 20,
                         after=mark)
    return mark


def open_send_form(boot):
    m = driver_machine(boot, SEND_FORM_AT_START)
    m.wait_for_log(PAGES_ENTERED, 150)
    m.wait_for_log(r'setup: focus on "Test Level"', 30)
    m.settle()
    return m


def answer_question(machine, mark, key):
    machine.wait_for_log(QUESTION, 15, after=mark)
    machine.press(key, changes=False)


@pytest.mark.deadline(420)
def test_send_form_shows_the_page_and_its_form_requests_and_no_submit_check_are_obeyed(boot):
    m = open_send_form(boot)
    m.screenshot(m.config.state / "send_form_page.png")
    # Apply keeps the page's edit; discard undoes the next one, so that the apply after it
    # keeps the applied level.
    set_level(m, 7)
    request(m, "Request Form Apply")
    set_level(m, 9)
    request(m, "Request Form Discard")
    request(m, "Request Form Apply")
    # The no-submit condition: 13 may be typed, but the save is refused and setup stays.
    set_level(m, 13)
    mark = request(m, "Request Submit")
    answer_question(m, mark, "Enter")
    m.wait_for_log(NO_SUBMIT, 15, after=mark)
    m.screenshot(m.config.state / "no_submit_refused.png")
    assert LEFT not in m.log_text()
    m.stop()
    assert stored_level(m) == 7, "the applied level is kept, neither the discarded nor the refused one"


RETURNED = r"board: test driver: the form browser answered 0x0 with request \d+"
RESET = r"board: reached at time stamp"
# Leaving the driver's only page leaves Advanced Mode for the front page, as Esc on a tab does.
FRONT_PAGE = r"setup: action 16 answered yes"
# A request that leaves the driver's page asks first; Ok carries it out. The level typed
# before it is 8; what the store holds afterwards shows whether the request saved it.
LEAVING_REQUESTS = [
    ("Request Exit", RETURNED, DEFAULT_LEVEL),
    ("Request Form Discard and Exit", FRONT_PAGE, DEFAULT_LEVEL),
    ("Request Form Submit and Exit", FRONT_PAGE, 8),
    ("Request Submit", f"{RETURNED}|{RESET}", 8),
    ("Request Reset", RESET, DEFAULT_LEVEL),
]


@pytest.mark.deadline(300)
@pytest.mark.parametrize("row, outcome, kept", LEAVING_REQUESTS)
def test_a_request_that_leaves_asks_and_is_carried_out(boot, row, outcome, kept):
    m = open_send_form(boot)
    set_level(m, 8)
    mark = request(m, row)
    answer_question(m, mark, "Enter")
    m.wait_for_log(outcome, 60, after=mark)
    if outcome == RETURNED:
        # SendForm returned to its caller, and power-on goes on.
        m.wait_for_log(r"board: running the power-on flow", 20, after=mark)
    m.stop()
    assert stored_level(m) == kept


def enter_advanced_tab(machine):
    enter_setup(machine)
    # The first click after entering may be taken for the pointer's arrival: the tab is
    # clicked until its rows take the focus.
    for _ in range(3):
        mark = machine.log_mark()
        machine.move_pointer(*TAB_ADVANCED)
        machine.click(*TAB_ADVANCED)
        machine.settle()
        machine.press("Down", changes=False)
        try:
            machine.wait_for_log(r'setup: focus on "(Trusted Platform Module|Serial Port|CPU Configuration)', 5,
                                 after=mark)
            return machine.settle()
        except WaitTimeout:
            continue
    raise WaitTimeout("the Advanced tab did not open")


def open_row(machine, text):
    reach(machine, text)
    machine.press("Enter")
    return machine.settle()


def back(machine):
    """Esc on a driver's page goes to its parent, the Advanced tab."""
    machine.press("Escape", changes=False)
    return machine.settle()


def extra_action(machine, row, outcome):
    reach(machine, row)
    mark = machine.log_mark()
    machine.press("Enter", changes=False)
    machine.wait_for_log(rf"board: test driver: extra form set {outcome} \(0x0\)", 20, after=mark)


@pytest.mark.deadline(420)
def test_a_form_set_published_and_withdrawn_during_setup_comes_and_goes(boot):
    m = driver_machine(boot, INSTALLED)
    enter_advanced_tab(m)
    rows = page_rows(m)
    assert "Board Test Driver" in rows and "Board Test Extra" not in rows, rows
    open_row(m, "Board Test Driver")
    extra_action(m, "Publish Extra Forms", "published")
    back(m)
    tab = m.screenshot()
    extra = open_row(m, "Board Test Extra")
    m.screenshot(m.config.state / "extra_page.png")
    assert text_lines(extra) != text_lines(tab), "the new form set's page opens from its link"
    back(m)
    open_row(m, "Board Test Driver")
    extra_action(m, "Withdraw Extra Forms", "withdrawn")
    back(m)
    m.screenshot(m.config.state / "extra_gone.png")
    rows = page_rows(m)
    assert "Board Test Driver" in rows and "Board Test Extra" not in rows, rows
    assert LEFT not in m.log_text()


@pytest.mark.deadline(360)
def test_a_ram_disk_created_in_setup_gets_its_row(boot):
    """OVMF's RAM disk driver lists a new disk by updating its form from its callback: the
    page follows once the main loop has applied the package change."""
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv")
    enter_advanced_tab(m)
    before = open_row(m, "RAM Disk Configuration")
    open_row(m, "Create raw")
    m.press("Down", changes=False)  # the size, the create page's first field
    m.type_text("1000")
    m.press("Enter", changes=False)
    m.settle()
    open_row(m, "Create & Exit")
    after = m.settle(quiet=3)
    m.screenshot(m.config.state / "ram_disk_created.png")
    assert text_lines(after) == text_lines(before) + 1, "the created disk is listed on the driver's page"
    assert LEFT not in m.log_text()


@pytest.mark.deadline(420)
def test_an_iscsi_attempt_is_added_after_the_initiator_name(boot):
    """Without a target the driver may answer with its own errors: setup shows them and stays."""
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv", extra=NIC)
    enter_advanced_tab(m)
    page = open_row(m, "iSCSI Configuration")
    reach(m, "iSCSI Initiator Name")
    m.type_text(INITIATOR)
    m.press("Enter", changes=False)
    m.settle()
    attempt = open_row(m, "Add an Attempt")
    m.screenshot(m.config.state / "iscsi_attempt.png")
    assert text_lines(attempt) != text_lines(page), "the attempt page replaces the driver's main page"
    back(m)
    assert LEFT not in m.log_text()
    m.stop()
    names = [v.data for v in varstore.VarStore(m.config.vars).variables() if v.name == "I_NAME"]
    assert names and names[0].rstrip(b"\0") == INITIATOR.encode(), "the driver keeps the initiator name"
