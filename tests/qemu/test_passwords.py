"""Setup passwords, a drive's password, the user level and driver health in the graphical setup,
in OVMF: set from the Security page, kept by the save, asked for on DEL, and the rows that the
user level restricts; a drive's user password set, changed and cleared from its Drive Security
page and asked for at power-on while it is set. Judged from outside: the variable store, the
debug log and the screen."""

import struct

import pytest

from qemu import launcher, varstore
from test_main_road import (PAGES_ENTERED, TAB_ADVANCED, TAB_MAIN, WAIT_STARTED, click, enter_setup, find_button,
                            settle, to_advanced_mode)
from test_security import (NV_BS_RT, PASSWORDS_GUID, TEST_DEVICES_GUID, assert_no_clear_text, drive_digest,
                           drive_state, enter, password_variable, stored_field)

SHOTS = launcher.ROOT / "build" / "shots"
PROMPT = r"setup: password prompt, 3 attempts"

# Places on the 1024 x 768 screen: Main's link to the Security page, its two password rows,
# and the password dialog's second field and its Ok.
SECURITY_LINK = (100, 476)
ADMIN_ROW, USER_ROW = (130, 236), (100, 276)
TAB_TUNING = (251, 95)
CONFIRM_FIELD, DIALOG_OK = (510, 392), (528, 536)


def shot(machine, name):
    SHOTS.mkdir(parents=True, exist_ok=True)
    machine.screenshot(SHOTS / f"passwords_{name}.png")


def passwords(machine):
    variable = varstore.VarStore(machine.config.vars).get("QONFYKSetup", PASSWORDS_GUID)
    assert variable is not None and len(variable.data) == 81
    return variable.data[:40], variable.data[40:80]


def open_security_page(machine):
    click(machine, TAB_MAIN)
    click(machine, SECURITY_LINK)


def set_new_password(machine, row, text, name):
    """Opens the row's dialog on a control without a password and gives it `text` twice."""
    click(machine, row)
    machine.type_text(text)
    shot(machine, f"{name}_typed")
    click(machine, CONFIRM_FIELD)
    machine.type_text(text)
    click(machine, DIALOG_OK)


def save_and_reset(machine):
    mark = machine.log_mark()
    machine.press("F10", changes=False)
    machine.wait_for_log(r"setup: change review lists \d+ lines", 20, after=mark)
    settle(machine)
    machine.press("Enter", changes=False)
    machine.wait_for_log(r"setup: graphical setup left, reset 1", 30, after=mark)
    machine.wait_for_log(r"board: running the power-on flow", 150, after=mark)
    return mark


def press_delete_for_prompt(machine, after):
    machine.wait_for_log(WAIT_STARTED, 150, after=after)
    mark = machine.log_mark()
    machine.press("Delete", changes=False)
    machine.wait_for_log(PROMPT, 60, after=mark)
    return mark


@pytest.mark.deadline(600)
def test_the_administrator_password_set_in_setup_guards_setup_after_the_reset(machine):
    enter_setup(machine)
    open_security_page(machine)
    shot(machine, "security_page")
    set_new_password(machine, ADMIN_ROW, "Admin1", "admin")
    settle(machine)
    boot = save_and_reset(machine)
    user, admin = passwords(machine)
    assert user == bytes(40), "no user password"
    assert admin == stored_field("admin1"), "upper-cased and encoded, never the typed text"

    # Only the administrator password: the power-on flow asks nothing, DEL asks for it.
    mark = press_delete_for_prompt(machine, boot)
    assert "setup: password prompt" not in machine.log_text()[boot:mark]
    shot(machine, "prompt_on_delete")
    for attempt in range(3):
        enter(machine, f"wrong{attempt}")
        if attempt < 2:
            machine.press("Enter", changes=False)  # acknowledges "Invalid Password"
    machine.wait_for_log(r"setup: password refused", 20, after=mark)
    machine.wait_for_log(r"setup: locked after wrong passwords", 20, after=mark)
    shot(machine, "locked")
    assert PAGES_ENTERED not in machine.log_text()[mark:]

    # Only a reset leaves the lock; the right password, in any case, opens setup.
    machine.reset()
    again = machine.log_mark()
    mark = press_delete_for_prompt(machine, again)
    enter(machine, "aDMIN1")
    machine.wait_for_log(r"setup: password accepted, access level 2", 20, after=mark)
    machine.wait_for_log(PAGES_ENTERED, 120, after=mark)
    machine.stop()
    assert_no_clear_text(machine, "admin1")


def enter_setup_with(machine, password, level, after):
    """DEL, the password at the prompt, and Advanced Mode at the level it grants."""
    mark = press_delete_for_prompt(machine, after)
    enter(machine, password)
    machine.wait_for_log(rf"setup: password accepted, access level {level}", 20, after=mark)
    machine.wait_for_log(PAGES_ENTERED, 120, after=mark)
    to_advanced_mode(machine)
    return mark


def brightest(image, box):
    return max(image.convert("L").crop(box).getdata())


def dialog_area(image):
    """Where the password dialog stands, right of the rows' prompts (and the pointer on them)."""
    return image.convert("RGB").crop((280, 180, 760, 590)).tobytes()


def prompt_column(image, top, bottom):
    return image.convert("RGB").crop((40, top, 300, bottom)).tobytes()


@pytest.mark.deadline(600)
def test_the_user_password_gives_the_user_level_whose_rows_are_restricted_and_it_can_be_cleared(boot):
    # A platform that asked for the user password itself: the setup driver asks on DEL only.
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
             variables=[("QONFYKSetup", PASSWORDS_GUID, password_variable("user1", "admin1"), NV_BS_RT),
                        ("BoardTestDevices", TEST_DEVICES_GUID, bytes([0, 0, 1]), NV_BS_RT)])
    enter_setup_with(m, "ADMIN1", 2, 0)
    click(m, TAB_TUNING)
    administrator_tuning = m.screenshot()
    shot(m, "tuning_administrator")

    m.reset()
    boot_mark = m.log_mark()
    enter_setup_with(m, "User1", 1, boot_mark)
    click(m, TAB_TUNING)
    user_tuning = m.screenshot()
    shot(m, "tuning_user")
    # "CPU Ratio Mode" is hidden from the user: the rows below it move up by one.
    assert prompt_column(user_tuning, 190, 230) != prompt_column(administrator_tuning, 190, 230)
    assert prompt_column(user_tuning, 190, 230) == prompt_column(administrator_tuning, 230, 270)

    open_security_page(m)
    page = m.screenshot()
    shot(m, "security_user")
    # The administrator's row is greyed (secondary text), the user's own is not.
    assert brightest(page, (48, 226, 260, 246)) < 200 < brightest(page, (48, 266, 200, 286))
    click(m, ADMIN_ROW)
    assert dialog_area(m.screenshot()) == dialog_area(page), "no dialog opens"

    # Clearing: the current password, nothing new, and the question's Ok.
    click(m, USER_ROW)
    m.type_text("user1")
    shot(m, "clear_typed")
    click(m, find_button(m.screenshot().convert("RGB"), "Ok"))
    shot(m, "clear_question")
    click(m, find_button(m.screenshot().convert("RGB"), "Ok"))
    shot(m, "cleared")
    save_and_reset(m)
    user, admin = passwords(m)
    assert user == bytes(40), "the user password is cleared"
    assert admin == stored_field("admin1"), "the administrator's is kept"


def form_rows(image):
    """The rows of a form page below its title path, where the pointer is not."""
    return image.convert("RGB").crop((40, 180, 760, 440)).tobytes()


def key(machine, name):
    machine.press(name, changes=False)
    settle(machine)


def health_rows(machine):
    """The rows of the page below the focused one, from the focus lines: Down until the focus
    stays or comes back to a row already seen."""
    rows = [machine.focused()]
    for _ in range(8):
        mark = machine.log_mark()
        machine.press("Down", changes=False)
        try:
            machine.wait_for_log(r'setup: focus on "', 3, after=mark)
        except AssertionError:
            break
        settle(machine)
        row = machine.focused()
        if row in rows:
            break
        rows.append(row)
    return rows


CONTROLLERS = ["Sick Controller     Repair Required", "Sick Child 1     Configuration Required",
               "Sick Child 2     Reboot Required"]


@pytest.mark.deadline(600)
def test_driver_health_lists_the_controllers_repairs_one_and_opens_the_form_another_asks_for(boot):
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
             variables=[("BoardTestDevices", TEST_DEVICES_GUID, bytes([0, 1]), NV_BS_RT)])
    enter_setup(m)
    # The Advanced tab lists the sick driver's own form set and ends with the driver health link.
    click(m, TAB_ADVANCED)
    m.focus_row("Sick Storage Configuration")
    key(m, "Enter")
    direct = m.screenshot()
    shot(m, "health_form_direct")
    key(m, "Escape")

    key(m, "End")
    shot(m, "health_link")
    key(m, "Enter")
    controllers = m.screenshot()
    shot(m, "health_controllers")
    assert form_rows(controllers) != form_rows(direct)
    # Each controller and child is listed once, under the page's back row.
    m.focus_row(CONTROLLERS[0], key="Down", limit=4)
    assert health_rows(m) == CONTROLLERS
    m.focus_row(CONTROLLERS[0], key="Up", limit=4)
    # The controller that needs a repair is repaired, and its driver's message says so.
    key(m, "Enter")
    shot(m, "health_repaired")
    assert dialog_area(m.screenshot()) != dialog_area(controllers), "the driver's message"
    click(m, find_button(m.screenshot().convert("RGB"), "Ok"))
    m.move_pointer(900, 700)
    settle(m)
    shot(m, "health_after_repair")
    # The list is made again with the repaired state, and still once per controller; the
    # focus is back on the page's back row.
    m.focus_row("Sick Controller     Healthy", key="Down", limit=2)
    assert health_rows(m) == ["Sick Controller     Healthy"] + CONTROLLERS[1:]
    # The child that asks to be configured opens the form its driver names.
    m.focus_row(CONTROLLERS[1], key="Up", limit=4)
    key(m, "Enter")
    shot(m, "health_form")
    assert form_rows(m.screenshot()) == form_rows(direct)
    assert "graphical setup left" not in m.log_text()



DRIVE = "QEMU Lockable Disk A"
DRIVE_PROMPT = r"setup: password asked for drive 0"


def drive_user_password(machine):
    """The simulated drive's own record of its user password: the digest, or None when unset
    (a drive that never had one has no record)."""
    variable = varstore.VarStore(machine.config.vars).get("BoardDriveState", TEST_DEVICES_GUID)
    if variable is None:
        return None
    user_set, _master_set, digest, _master_digest = struct.unpack("<BB6xQQ", variable.data[:24])
    return digest if user_set else None


def state_row(image):
    """The drive page's row that tells whether the user password is installed."""
    return image.convert("RGB").crop((440, 226, 740, 254)).tobytes()


def open_drive_page(machine):
    click(machine, TAB_ADVANCED)
    machine.focus_row(DRIVE)
    key(machine, "Enter")
    machine.move_pointer(900, 700)
    settle(machine)
    machine.focus_row("Set User Password", key="Down", limit=4)
    return machine.screenshot()


def drive_dialog(machine, name, current="", new="", fields=(), ok=None):
    """Opens the password row's dialog, types `current` into its first field when it has one
    and `new` into the two new-password fields (at `fields`), and presses its Ok."""
    key(machine, "Enter")
    shot(machine, f"drive_{name}_dialog")
    if current:
        machine.type_text(current)
    for place in fields:
        click(machine, place)
        machine.type_text(new)
    shot(machine, f"drive_{name}_typed")
    click(machine, ok or find_button(machine.screenshot().convert("RGB"), "Ok"))
    machine.move_pointer(900, 700)
    settle(machine)
    page = machine.screenshot()
    shot(machine, f"drive_{name}_done")
    return page


# The dialog's fields when the current password is asked too: current, new and confirm.
CHANGE_NEW, CHANGE_CONFIRM = (510, 392), (510, 476)


@pytest.mark.deadline(900)
def test_a_drive_password_is_set_changed_and_cleared_and_the_power_on_prompt_follows_it(boot):
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
             variables=[("BoardTestDevices", TEST_DEVICES_GUID, bytes([1, 0]), NV_BS_RT)])
    enter_setup(m)
    before = open_drive_page(m)
    shot(m, "drive_page")
    assert drive_user_password(m) is None

    # No password yet: only the new one and its confirmation are asked; the drive takes it
    # upper-cased and the page shows it installed.
    installed = drive_dialog(m, "set", new="Drive1", fields=[(510, 308), CONFIRM_FIELD], ok=DIALOG_OK)
    assert drive_user_password(m) == drive_digest("DRIVE1")
    assert state_row(installed) != state_row(before), "the state row reads installed"

    # A wrong current password changes nothing; the right one and a new pair change it.
    drive_dialog(m, "wrong", current="nope", new="Other2", fields=[CHANGE_NEW, CHANGE_CONFIRM])
    shot(m, "drive_wrong_message")
    assert drive_user_password(m) == drive_digest("DRIVE1")
    key(m, "Escape")
    m.focus_row("Set User Password", key="Down", limit=4)
    drive_dialog(m, "change", current="drive1", new="Other2", fields=[CHANGE_NEW, CHANGE_CONFIRM])
    assert drive_user_password(m) == drive_digest("OTHER2")

    # After a reset the locked drive is asked for before anything else.
    m.reset()
    mark = m.log_mark()
    m.wait_for_log(DRIVE_PROMPT, 150, after=mark)
    shot(m, "drive_power_on_prompt")
    enter(m, "other2")
    m.wait_for_log(r"setup: drive 0 unlocked", 20, after=mark)

    # Clearing: the current password and nothing new.
    enter_setup(m, after=mark)
    open_drive_page(m)
    cleared = drive_dialog(m, "clear", current="other2")
    assert drive_user_password(m) is None
    assert state_row(cleared) == state_row(before), "the state row reads not installed"

    m.reset()
    mark = m.log_mark()
    m.wait_for_log(WAIT_STARTED, 150, after=mark)
    assert "password asked for drive" not in m.log_text()[mark:]
    m.stop()
    assert_no_clear_text(m, "drive1", "other2")


@pytest.mark.deadline(300)
def test_a_drive_unlocked_at_power_on_stops_preserving_its_settings_before_setup_resets(boot):
    m = boot(kernel=launcher.FIRMWARE / "board.efi", volume=launcher.FIRMWARE / "setup.fv",
             variables=[("BoardTestDevices", TEST_DEVICES_GUID, bytes([1, 0]), NV_BS_RT),
                        ("BoardDriveState", TEST_DEVICES_GUID, drive_state("alpha"), NV_BS_RT)])
    # Locked after the reset: the bus shows it secured and locked until the prompt unlocks it.
    m.wait_for_log(r"board: ATA drive \(simulated 0\): QEMU Lockable Disk A, security 0x0007", 150)
    m.wait_for_log(DRIVE_PROMPT, 150)
    enter(m, "Alpha")
    m.wait_for_log(r"setup: drive 0 unlocked", 20)
    enter_setup(m)
    # Saved and left with a reset; the drive, locked again, stops the next start at its prompt.
    mark = m.log_mark()
    m.press("F10", changes=False)
    m.wait_for_log(r"setup: change review lists \d+ lines", 20, after=mark)
    settle(m)
    m.press("Enter", changes=False)
    m.wait_for_log(r"board: reached", 150, after=mark)
    after = m.log_text()[mark:]
    off = after.index("board: simulated drive 0: software settings preservation off")
    assert after.index("setup: graphical setup left, reset 1") < off < after.index("board: reached")
