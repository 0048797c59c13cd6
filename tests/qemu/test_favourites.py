"""Favourites in QEMU: F3 opens the map of the setup pages, Enter adds a setting, the change
review stores "MyFav" (6 bytes an entry) and the list comes back after the reset; "Delete All"
and a saved review leave no favourite, and none comes back at the next start."""

import re

import pytest

from qemu import varstore
from test_advanced_mode import frame_shown, near
from test_main_road import enter_setup
from test_screenshot import keep

FAVOURITES_GUID = "4034591C-48EA-4CDC-864F-E7CB61CFD0F2"
# The button bar under the favourites list, on the 1024 x 768 design.
DELETE_ALL = (808, 572)
# A plain point of the "Delete All" button, and its face colour.
BUTTON_FACE = (772, 588)
RAISED = (0x23, 0x2A, 0x31)
# The first tab of Advanced Mode.
FAVOURITES_TAB = (94, 95)


def open_favourites(machine, after):
    # Setup starts on the dashboard; the favourites are reached from Advanced Mode.
    mark = enter_setup(machine, after)
    machine.press("F3", changes=False)
    opened = machine.wait_for_log(r"favourites: page opened with (\d+) favourites", 30, after=mark)
    # The buttons under the list are drawn: the page takes clicks.
    machine.wait_for_screen(lambda shot: near(shot.convert("RGB").getpixel(BUTTON_FACE), RAISED), 30,
                            "the favourites page's buttons")
    return opened


def save_and_reset(machine):
    """Back to Advanced Mode, F10, Ok: the review stores and the machine starts again."""
    machine.press("Escape", changes=False)
    machine.wait_for_screen(frame_shown, 30, "Advanced Mode again")
    mark = machine.log_mark()
    machine.press("F10")
    machine.press("Enter", changes=False)
    stored = machine.wait_for_log(r"favourites: (\d+) stored", 60, after=mark)
    return int(stored.group(1)), machine.log_mark()


def stored_favourites(machine):
    machine.stop()
    return varstore.VarStore(machine.config.vars).get("MyFav", FAVOURITES_GUID)


@pytest.mark.deadline(360)
def test_a_favourite_is_added_stored_and_kept_over_the_reset(machine):
    # The board's forms hold the default favourites: the first save stores them.
    defaults = int(open_favourites(machine, 0).group(1))
    assert defaults > 0
    count, after_reset = save_and_reset(machine)
    assert count == defaults
    machine.wait_for_log(rf"favourites: {defaults} loaded", 200, after=after_reset)
    opened = open_favourites(machine, after_reset)
    assert int(opened.group(1)) == defaults
    keep(machine.screenshot(), "favourites_page")
    mark = machine.log_mark()
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"favourites: added a setting of form 10004", 20, after=mark)
    keep(machine.screenshot(), "favourites_added")
    count, after_reset = save_and_reset(machine)
    assert count == defaults + 1
    machine.wait_for_log(rf"favourites: {defaults + 1} loaded", 200, after=after_reset)
    stored = stored_favourites(machine)
    assert stored is not None and len(stored.data) == 6 * (defaults + 1), stored
    assert int.from_bytes(stored.data[-2:], "little") == 10004


def test_delete_all_stays_deleted(machine):
    assert int(open_favourites(machine, 0).group(1)) > 0
    mark = machine.log_mark()
    machine.click(*DELETE_ALL)
    machine.wait_for_log(r"favourites: all deleted", 20, after=mark)
    keep(machine.screenshot(), "favourites_deleted")
    count, after_reset = save_and_reset(machine)
    assert count == 0
    machine.wait_for_log(r"favourites: 0 loaded after a deletion of all", 200, after=after_reset)
    assert stored_favourites(machine) is None
    assert not re.search(r"fault|exception", machine.log_text("serial"), re.I)


def test_a_setting_is_edited_on_the_favourites_tab(machine):
    enter_setup(machine)
    before = machine.screenshot()
    machine.click(*FAVOURITES_TAB)
    machine.wait_for_change(before, 30, "the favourites tab")
    # The tab's page slides in: the screen to keep is the one it ends on.
    keep(machine.settle(1.0, 30), "favourites_tab")
    # The first favourite (a choice of the Tuning page) has the focus: pick its next option.
    machine.press("Enter")
    machine.press("Down", changes=False)
    machine.press("Enter", changes=False)
    keep(machine.screenshot(), "favourites_tab_edited")
    mark = machine.log_mark()
    machine.press("F10", changes=False)
    review = machine.wait_for_log(r"setup: change review lists (\d+) lines", 30, after=mark)
    assert int(review.group(1)) >= 1, "the edit on the favourites tab is a change to save"
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"favourites: \d+ stored", 60, after=mark)


def focus_moves_to(machine, name, limit=30):
    """Down until the focus is on the row of that name (the log names each row as it gets it)."""
    for _ in range(limit):
        mark = machine.log_mark()
        machine.press("Down", changes=False)
        focused = machine.wait_for_log(r'setup: focus on "([^"]*)"', 10, after=mark)
        if focused.group(1) == name:
            return
    raise AssertionError(f"no row {name!r} took the focus")


@pytest.mark.deadline(300)
def test_the_way_back_from_a_link_on_the_favourites_tab_leads_to_that_tab(machine):
    open_favourites(machine, 0)
    # The map shows Main first: its third entry is the link to Security.
    mark = machine.log_mark()
    machine.press("Down", changes=False)
    machine.press("Down", changes=False)
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"favourites: added a setting of form 10004", 20, after=mark)
    machine.press("Escape", changes=False)
    before = machine.wait_for_screen(frame_shown, 30, "Advanced Mode again")
    machine.click(*FAVOURITES_TAB)
    machine.wait_for_change(before, 30, "the favourites tab")
    machine.settle(1.0, 30)
    focus_moves_to(machine, "Security")
    # Security opens with its back button focused, under the path "My Favorites\Security".
    shown = machine.screenshot()
    machine.press("Enter", changes=False)
    machine.wait_for_change(shown, 20, "the Security page")
    keep(machine.settle(1.0, 30), "favourites_link_followed")
    # Esc one link away from the tab goes back to it, not to Security's own parent (Main).
    mark = machine.log_mark()
    machine.press("Escape", changes=False)
    back = machine.wait_for_log(r'setup: focus on "([^"]*)"', 20, after=mark)
    keep(machine.settle(1.0, 30), "favourites_link_back")
    # The link that was followed has the focus again, on the tab: the row above it is the tab's.
    assert back.group(1) == "Security"
    mark = machine.log_mark()
    machine.press("Up", changes=False)
    above = machine.wait_for_log(r'setup: focus on "([^"]*)"', 10, after=mark)
    assert above.group(1) == "Secure Boot Mode", f"Esc went to the page where {above.group(1)!r} is above"
    assert not re.search(r"fault|exception", machine.log_text("serial"), re.I)
