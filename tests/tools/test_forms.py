"""The forms compiler: the board's form set compiled and read back the way the firmware reads
it (IFR by opcode lengths and scopes, the setup data through its offsets, the default images
as NVAR records), and descriptions with mistakes refused with their line."""

import re
import shutil
import struct
import subprocess
import sys

import pytest

import guid
from conftest import ROOT
from forms import compiler, cpp, formsc, ifr, tables
from forms.description import FormsError, parse_description, read_description

BOARD = ROOT / "board/forms/board.forms"
SETUP_FIELDS = read_description(BOARD).variables["Setup"].fields
FORM_SET = "7B59104A-C00D-4158-87FF-F04D6396A915"
SETUP_GUID = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"
QONFYK_GUID = "C811FA38-42C8-4579-A9BB-60E94EDDFB34"
BOOT_MANAGER_GUID = "B4909CF3-7B93-4751-9BD8-5BA8220B9BB2"
QUESTION_OPCODES = {ifr.ONE_OF, ifr.CHECKBOX, ifr.NUMERIC, ifr.PASSWORD, ifr.ACTION, ifr.REF, ifr.DATE, ifr.TIME,
                    ifr.STRING}
TYPE_OF_OPCODE = {ifr.REF: 0x01, ifr.TEXT: 0x03, ifr.DATE: 0x04, ifr.TIME: 0x05, ifr.ONE_OF: 0x06,
                  ifr.SUBTITLE: 0x08, ifr.CHECKBOX: 0x0A, ifr.NUMERIC: 0x0B, ifr.PASSWORD: 0x0D, ifr.STRING: 0x13,
                  ifr.ACTION: 0x1B}


@pytest.fixture(scope="module")
def board():
    return formsc.build(BOARD)


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def opcodes(package):
    """(position, opcode, length, scope, depth) of a forms package, walked by lengths."""
    assert package[3] == ifr.PACKAGE_FORMS and u32(package, 0) & 0xFFFFFF == len(package)
    out, position, depth = [], 4, 0
    while position < len(package):
        code, length = package[position], package[position + 1] & 0x7F
        assert length >= 2, f"opcode at {position} has length {length}"
        scope = bool(package[position + 1] & 0x80)
        if code == ifr.END:
            depth -= 1
        out.append((position, code, length, scope, depth))
        if scope:
            depth += 1
        position += length
    assert position == len(package) and depth == 0, "scopes balance and the last END closes the form set"
    return out


def forms_package(package_list):
    assert u32(package_list, 16) == len(package_list)
    position = 20
    while True:
        header = u32(package_list, position)
        length, kind = header & 0xFFFFFF, header >> 24
        if kind == ifr.PACKAGE_FORMS:
            return package_list[position:position + length]
        assert kind != ifr.PACKAGE_END, "the list has forms"
        position += length


def test_ifr_is_standard_and_every_statement_has_its_own_scope(board):
    package = forms_package(board["package"])
    walked = opcodes(package)
    first = walked[0]
    assert first[1] == ifr.FORM_SET and package[first[0] + 2:first[0] + 18] == guid.parse(FORM_SET)
    assert package[first[0] + 23:first[0] + 39] == guid.parse(ifr.PLATFORM_SETUP_CLASS)
    forms = [u16(package, at + 2) for at, code, *_ in walked if code == ifr.FORM]
    assert forms[0] == 10001 and {10003, 10004, 10009, 10010, 10013, 10015, 10017, 10018} <= set(forms)
    for index, (at, code, length, scope, depth) in enumerate(walked):
        if code in QUESTION_OPCODES | {ifr.TEXT, ifr.SUBTITLE}:
            # A statement without a scope would let a favourite resolve to the one before it.
            assert scope, f"opcode 0x{code:02X} at {at} opens no scope"
    kinds = {code for _, code, *_ in walked}
    assert {ifr.ONE_OF, ifr.CHECKBOX, ifr.NUMERIC, ifr.STRING, ifr.PASSWORD, ifr.DATE, ifr.TIME, ifr.REF,
            ifr.SUPPRESS_IF, ifr.GRAY_OUT_IF, ifr.NO_SUBMIT_IF, ifr.ACTION} <= kinds
    one_of_sizes = []
    for index, (at, code, *_) in enumerate(walked):
        if code == ifr.ONE_OF:
            count = 0
            for _, inner, _, _, _ in walked[index + 1:]:
                if inner != ifr.ONE_OF_OPTION:
                    break
                count += 1
            one_of_sizes.append(count)
    assert 15 in one_of_sizes
    numeric_displays = {package[at + 13] & 0x30 for at, code, *_ in walked if code == ifr.NUMERIC}
    assert numeric_displays == {ifr.DISPLAY_INT_DEC, ifr.DISPLAY_UINT_DEC, ifr.DISPLAY_UINT_HEX}
    callbacks = [at for at, code, *_ in walked if code in QUESTION_OPCODES and package[at + 12] & ifr.FLAG_CALLBACK]
    assert callbacks


def read_setup_data(blob):
    screen, pages, control, variables, lengths, special, page_ids = struct.unpack_from("<7I", blob, 40)

    def listed(at, base):
        return [base + u32(blob, at + 4 + 4 * i) for i in range(u32(blob, at))]

    first_id = page_ids + u32(blob, page_ids + 4)
    return {
        "guid": blob[20:36],
        "pages": listed(pages, 0),
        "control": control,
        "variables": listed(variables, variables),
        "lengths": [u32(blob, at) for at in range(lengths, special, 8)],
        "special": listed(special, special),
        "page_ids": [blob[first_id + 20 * i:first_id + 20 * i + 20] for i in range(u32(blob, page_ids))],
    }


def variable_name(blob, at):
    return blob[at + 16:at + 96].decode("utf-16-le").split("\0")[0]


@pytest.mark.parametrize("slot, name, vendor, size", [
    (0, "Setup", SETUP_GUID, 457), (1, "PlatformLang", None, None), (2, "BootTimeout", None, 2),
    (5, "QONFYKSetup", QONFYK_GUID, 81), (6, "IDESecDev", None, 144), (7, "BootOrder", None, None),
    (8, "LegacyDevOrder", None, None), (9, "DelBootOption", None, 2), (11, "BootManager", None, 2),
    (12, "BootNowCount", None, 2), (15, "LegacyGroup", None, 2), (18, "DynamicPageCount", None, 8),
    (22, "DriverManager", None, 2), (23, "DriverOrder", None, None), (25, "DelDriverOption", None, 2)])
def test_variables_sit_in_the_slots_the_engine_gives_meaning(board, slot, name, vendor, size):
    blob = board["setup_data"]
    records = read_setup_data(blob)["variables"]
    assert len(records) >= 55
    at = records[slot]
    assert variable_name(blob, at) == name
    if vendor:
        assert blob[at:at + 16] == guid.parse(vendor)
    if size:
        assert u16(blob, at + 120) == size


def test_stores_of_our_own_avoid_the_slots_read_by_number_and_need_their_way(board):
    blob = board["setup_data"]
    records = read_setup_data(blob)["variables"]
    by_id = {}
    for slot, at in enumerate(records):
        name, store_id, flags = variable_name(blob, at), u32(blob, at + 100), u32(blob, at + 104)
        if store_id:
            by_id[store_id] = (slot, name)
        if slot in compiler.DIRECT_SLOTS or not name:
            continue
        # Any other slot is read through configuration routing unless it says otherwise.
        assert name == "Setup" or flags & tables.VARIABLE_FLAG_EFI, f"slot {slot} ({name}) has no way to its store"
    assert by_id[0xF017][1] == "ResetRequest"
    assert by_id[0xF017][0] not in compiler.DIRECT_SLOTS
    # The "Setup" that the engine would make under the form set's GUID is there, cache-only.
    own = [at for at in records if variable_name(blob, at) == "Setup" and blob[at:at + 16] == guid.parse(FORM_SET)]
    assert len(own) == 1 and u32(blob, own[0] + 104) == tables.VARIABLE_FLAG_INTERNAL


def test_special_records_name_variables_that_a_hidden_question_tests(board):
    blob, package = board["setup_data"], forms_package(board["package"])
    seen = read_setup_data(blob)
    records = seen["variables"]
    guids = {blob[at:at + 16]: variable_name(blob, at) for at in records}
    kinds = {}
    for at in seen["special"]:
        vendor, kind = blob[at:at + 16], u32(blob, at + 100)
        assert vendor in guids and vendor != guid.parse(SETUP_GUID)
        kinds[kind] = u32(blob, at + 96)
    assert {1, 2, 5, 7, 8, 14, 16, 17, 18} <= set(kinds) and any(flags & 4 for flags in kinds.values())
    # Every EQ_ID_VAL compares a question that exists.
    walked = opcodes(package)
    questions = {u16(package, at + 6) for at, code, *_ in walked if code in QUESTION_OPCODES}
    for at, code, *_ in walked:
        if code == ifr.EQ_ID_VAL:
            assert u16(package, at + 2) in questions


def test_the_boot_order_template_edits_the_firmwares_list_in_place(board):
    """The boot page's priorities: one one-of over BootOrder, repeated by the engine for the
    BootManager count and moved along the list; the board neither fills it nor keeps defaults
    for it, so loading defaults can never write a made-up order."""
    package, compiled = forms_package(board["package"]), board["compiled"]
    walked = opcodes(package)
    varstores = {u16(package, at + 2): package[at + 26:at + length].split(b"\0")[0]
                 for at, code, length, *_ in walked if code == ifr.VARSTORE_EFI}
    boot_order = [index for index, (at, code, *_) in enumerate(walked)
                  if code == ifr.ONE_OF and varstores.get(u16(package, at + 8)) == b"BootOrder"]
    assert len(boot_order) == 1
    index = boot_order[0]
    at, _, _, _, depth = walked[index]
    assert u16(package, at + 10) == 0 and package[at + 13] & 0x03 == 1, "a u16 at the list's start"
    assert walked[index + 1][1] == ifr.END, "no choices of its own"
    condition = next(entry for entry in reversed(walked[:index]) if entry[1] == ifr.SUPPRESS_IF and entry[4] == depth - 1)
    test = walked[walked.index(condition) + 1]
    assert test[1] == ifr.EQ_ID_VAL
    assert (u16(package, test[0] + 2), u16(package, test[0] + 4)) == (compiled.question_ids[("BootManager", "count")],
                                                                      0xFFFF)
    blob = board["setup_data"]
    kinds = {blob[at:at + 16]: u32(blob, at + 100) for at in read_setup_data(blob)["special"]}
    assert kinds[guid.parse(BOOT_MANAGER_GUID)] == 1
    for image in ("std_defaults", "mfg_defaults"):
        assert nvar_get(board[image], "BootOrder", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C") is None
    assert b"BootOrderVariable" not in board["header"]


def test_pages_and_controls_point_into_the_live_package(board):
    blob, package = board["setup_data"], forms_package(board["package"])
    seen = read_setup_data(blob)
    assert seen["guid"] == guid.parse(FORM_SET)
    assert seen["page_ids"][1] == guid.parse(FORM_SET) + struct.pack("<HH", 1, 0)
    assert seen["lengths"] == [len(package)], "one entry, for the form set's page id"
    pages = {}
    for number, at in enumerate(seen["pages"]):
        form_id, page_number, parent, count = u16(blob, at + 10), u16(blob, at + 16), u16(blob, at + 18), u32(blob, at + 28)
        assert page_number == number
        pages[form_id] = (number, parent, [seen["control"] + u32(blob, at + 32 + 4 * i) for i in range(count)])
    assert pages[10001][0] == 1 and 10004 in pages
    for tab in (10003, 10004, 10009, 10010, 10013, 10015, 10017, 10018):
        assert pages[tab][1] == 1, f"form {tab} is a tab of 10001"
    assert pages[10038][1] == pages[10009][0] and pages[10082][1] == pages[10015][0]
    opcode_at = {at: code for at, code, *_ in opcodes(package)}
    for form_id, (number, _, controls) in pages.items():
        for at in controls:
            assert at % 8 == 0
            kind, page, opcode, chain = u16(blob, at + 20), u16(blob, at + 22), u32(blob, at + 40), struct.unpack_from(
                "<q", blob, at + 48)[0]
            assert page == number
            if kind == 0x16:
                assert opcode == 0 and opcode_at[chain] == ifr.NO_SUBMIT_IF
                continue
            assert TYPE_OF_OPCODE[opcode_at[opcode]] == kind
            assert u16(blob, at + 60) == (u16(package, opcode + 2) if kind != 0x08 else u16(package, opcode + 2))
            if chain:
                assert opcode_at[opcode + chain] in (ifr.SUPPRESS_IF, ifr.GRAY_OUT_IF)
            size = u16(blob, at + 58)
            if kind == 0x0B:
                # A numeric's defaults: manufacturing, standard, then one entry a DEFAULT.
                stores = blob[at + 16]
                assert stores >= 1 and u16(blob, at + 64 + 2 * size) == ifr.DEFAULT_STANDARD
    # An action holds no value, so it names no store, and never "Setup".
    actions = [at for _, _, controls in pages.values() for at in controls if u16(blob, at + 20) == 0x1B]
    assert actions and all(u32(blob, at + 8) == 0 for at in actions)
    ratio = next(at for at in pages[10009][2] if u16(blob, at + 60) == 1991)
    assert u16(blob, at + 24) == 0xFFFF and blob[ratio + 8] == 0 and u32(blob, ratio + 48) != 0


# The front end's default favourites and voltage read-outs name board questions by prompt id.
VOLTAGE_READOUTS = [1810, 1909]


def default_favourites():
    """(prompt id, form id) pairs of the front end's default favourites table, as it stands in
    its source, without the {0, 0} that ends it."""
    text = (ROOT / "frontend/favourites/favorite_list.cpp").read_text()
    table = re.search(r"kDefaultFavorites\[\] = \{(.*?)\};", text, re.S)
    assert table, "the default favourites table is where the test looks for it"
    pairs = [(int(prompt), int(form)) for prompt, form in re.findall(r"\{(\d+),\s*(\d+)\}", table.group(1))]
    assert pairs and pairs[-1] == (0, 0)
    return pairs[:-1]


def test_default_favourites_and_readouts_find_their_questions(board):
    package = forms_package(board["package"])
    prompts, form, kind_of = {}, None, {}
    for at, code, length, scope, depth in opcodes(package):
        if code == ifr.FORM:
            form = u16(package, at + 2)
        elif code in QUESTION_OPCODES:
            prompts.setdefault(form, set()).add(u16(package, at + 2))
            kind_of[(form, u16(package, at + 2))] = code
    missing = [pair for pair in default_favourites() if pair[0] not in prompts.get(pair[1], set())]
    assert not missing
    assert all(kind_of[(10009, prompt)] == ifr.ONE_OF for prompt in VOLTAGE_READOUTS)


def test_stub_data_send_the_engine_to_the_live_ifr(board):
    blob = formsc.build(BOARD, stub=True)["setup_data"]
    seen = read_setup_data(blob)
    forms = [u16(blob, at + 10) for at in seen["pages"]]
    assert forms == [0, 10001, 10004]
    assert all(u32(blob, at + 28) == 0 for at in seen["pages"])
    assert seen["lengths"] == [0] and blob[seen["control"]:seen["control"] + 64] == bytes(64)


def nvar_get(image, name, vendor):
    """The engine's reading of an NVAR image: entries by their sizes, GUIDs by index from the end."""
    position = 0
    while position + 10 <= len(image) and image[position:position + 4] == b"NVAR":
        size, flags = u16(image, position + 4), image[position + 9]
        assert 10 < size != 0xFFFF and position + size <= len(image)
        if flags & 0x80 and not flags & 0x08:
            index = image[position + 10]
            stored = image[len(image) - 16 - 16 * index:len(image) - 16 * index]
            end = image.index(b"\0", position + 11)
            if flags & 0x02 and image[position + 11:end].decode() == name and stored == guid.parse(vendor):
                return image[end + 1:position + size]
        position += size
    return None


@pytest.mark.parametrize("image, name, vendor, checks", [
    ("std_defaults", "Setup", SETUP_GUID, {438: 1, 443: 0, 449: 1, SETUP_FIELDS["tpmSupport"].offset: 1}),
    ("std_defaults", "QONFYKSetup", QONFYK_GUID, {80: 2, 0: 0}),
    ("std_defaults", "BootTimeout", SETUP_GUID, {0: 5}),
    ("mfg_defaults", "Setup", SETUP_GUID, {438: 1, 449: 1}),
    # The shell's list template repeats once; 0 would never show its row.
    ("std_defaults", "ShellList", "9C1F4B2E-6D3A-4E85-A7C0-1B2D3E4F5A6A", {0: 1}),
])
def test_default_images_hold_the_first_boot_values(board, image, name, vendor, checks):
    data = nvar_get(board[image], name, vendor)
    assert data is not None
    for offset, value in checks.items():
        assert data[offset] == value, f"{name} byte {offset}"
    setup = nvar_get(board[image], "Setup", SETUP_GUID)
    assert len(setup) == 457 and struct.unpack_from("<H", setup, SETUP_FIELDS["bclkFrequency"].offset)[0] == 10000


def test_a_question_default_overrides_its_field_and_mfg_differs():
    text = DESCRIPTION_HEAD + """
form 1 one "One"
  numeric V.a "A" min 0 max 9 default 4 mfg 7
  oneof V.b "B"
    option "x" 1
    option "y" 2 default
    option "z" 3 mfg
  end
end
"""
    out = formsc.default_images(compiler.compile_formset(parse_description("t.forms", text)))
    assert [nvar_get(image, "V", SETUP_GUID)[:2] for image in out] == [bytes([4, 2]), bytes([7, 3])]


def test_user_level_restrictions_reach_the_control_records_and_nothing_else():
    text = DESCRIPTION_HEAD + """
form 1 one "One"
  checkbox V.a "Plain"
  checkbox V.b "Greyed" usergrey
  password V.c "Hidden" min 0 max 1 userhidden readonly
end
"""
    compiled = compiler.compile_formset(parse_description("t.forms", text))
    blob = tables.build_setup_data(compiled, 3, 4)
    seen = read_setup_data(blob)
    page = seen["pages"][1]
    records = [seen["control"] + u32(blob, page + 32 + 4 * i) for i in range(u32(blob, page + 28))]
    # Bits 1-2 of the flags: 0 free, 2 greyed, 3 hidden at the user level; the others stay.
    by_prompt = {compiled.strings[u16(blob, at + 60)]: at for at in records}
    assert {prompt: (u32(blob, at + 28) >> 1) & 3 for prompt, at in by_prompt.items()} == {
        "Plain": 0, "Greyed": 2, "Hidden": 3}
    hidden = by_prompt["Hidden"]
    assert u32(blob, hidden + 28) & 0x11 == 0x11, "valid and read-only too"


def run_check(code, value):
    """Evaluates the expression of a no-submit check (its opcodes, END excluded) as UEFI defines
    them, over a question whose value is `value`; 64-bit unsigned arithmetic."""
    stack, mask = [], (1 << 64) - 1
    for op, body in code:
        if op == ifr.QUESTION_REF1:
            stack.append(value)
        elif op == ifr.UINT64:
            stack.append(struct.unpack("<Q", body)[0])
        elif op in (ifr.ADD, ifr.BITWISE_AND, ifr.MODULO, ifr.EQUAL):
            right, left = stack.pop(), stack.pop()
            stack.append({ifr.ADD: lambda: (left + right) & mask, ifr.BITWISE_AND: lambda: left & right,
                          ifr.MODULO: lambda: left % right, ifr.EQUAL: lambda: left == right}[op]())
        elif op == ifr.NOT:
            stack.append(not stack.pop())
        else:
            raise AssertionError(f"unexpected opcode 0x{op:02X} in a check")
    assert len(stack) == 1
    return stack[0]


def no_submit_checks(package):
    """The expression opcodes (code, body) of each no-submit check of a forms package."""
    checks, walk = [], opcodes(package)
    for i, (_, code, _, _, depth) in enumerate(walk):
        if code == ifr.NO_SUBMIT_IF:
            end = next(n for n, (_, c, _, _, d) in enumerate(walk[i + 1:]) if c == ifr.END and d == depth)
            checks.append([(package[at], package[at + 2:at + length]) for at, _, length, _, _ in walk[i + 1:i + 1 + end]])
    return checks


def test_a_multiple_check_refuses_what_no_step_reaches_signed_or_not():
    text = DESCRIPTION_HEAD + f"""variable W {SETUP_GUID} id 2 size 2
  u16 o = 0
end
form 1 one "One"
  numeric W.o "Offset" min -300 max 300 step 5 signed
    nosubmitif "Five" not multiple W.o 5
  numeric V.a "A" min 0 max 200 step 4
    nosubmitif "Four" not multiple V.a 4
end
"""
    five, four = no_submit_checks(compiler.compile_formset(parse_description("t.forms", text)).forms_package)
    rows = [(-300, False), (-7, True), (-5, False), (-1, True), (0, False), (3, True), (5, False), (298, True),
            (300, False)]
    for value, refused in rows:
        # Read as the field's bytes, or widened with their sign: the remainder is the same.
        for read in (value & 0xFFFF, value & ((1 << 64) - 1)):
            assert run_check(five, read) == refused, (value, read)
    for value, refused in [(0, False), (2, True), (4, False), (199, True), (200, False)]:
        assert run_check(four, value) == refused, value


def test_the_boards_voltage_offset_takes_only_whole_steps(board):
    (offset,) = no_submit_checks(forms_package(board["package"]))
    for value, refused in [(-300, False), (-12, True), (-10, False), (1, True), (5, False), (7, True), (295, False)]:
        assert run_check(offset, value & 0xFFFF) == refused, value


DESCRIPTION_HEAD = f"""formset {FORM_SET} "T"
end
variable V {SETUP_GUID} id 1 size 4
  u8 a = 1
  u8 b = 1
  char16 c[1]
end
"""


def test_a_store_only_setup_keeps_is_none_of_the_boards_variables():
    text = DESCRIPTION_HEAD + f"""variable Kept {SETUP_GUID} id 2 size 2 internal
  u16 count = 3
end
form 1 one "One"
  numeric V.a "A" min 0 max 9
  numeric Kept.count "K" min 0 max 9
end
"""
    compiled = compiler.compile_formset(parse_description("t.forms", text))
    source = cpp.source_text(compiled, "t", "t.h", b"", b"", b"")
    variables = source[source.index("kVariables[]"):source.index("kVariableCount")]
    assert 'u"V"' in variables and 'u"Kept"' not in variables


@pytest.mark.parametrize("body, line, message", [
    ('form 1 one "One"\n  checkbox V.x "X"\nend\n', 9, "variable V has no field x"),
    ('form 1 one "One"\n  ref 9 "Nine"\nend\n', 9, "ref to form 9, which is not defined"),
    ('form 1 one "One"\n  oneof V.a "A"\n    option "x" 5\n  end\nend\n', 9, "the default 1 of V.a is none"),
    ('form 1 one "One"\n  numeric V.a "A" min 5 max 9\nend\n', 9, "the default 1 lies outside 5..9"),
    ('form 1 one "One"\n  numeric V.a "A" min 0 max 300\nend\n', 9, "max 300 does not fit"),
    ('form 1 one "One"\n  suppressif eq V.b 1\n    text "T"\n  end\nend\n', 9, "no question stores V.b"),
    ('form 1 one "One"\n  text "T"\n', 8, "`form` has no `end`"),
    ('form 1 one "One"\n  string V.c "C" min 0 max 4\nend\n', 9, "max <= 1"),
    ('form 1 one "One"\n  nosubmitif "M" true\nend\n', 9, "must follow the question"),
    ('form 1 one "One"\n  string V.c "C" min 0 max 1\n    nosubmitif "M" multiple V.c 2\nend\n', 10,
     "V.c holds no number"),
    ('form 1 one "One"\n  numeric V.a "A" min 0 max 255\n    nosubmitif "M" multiple V.a 0\nend\n', 10,
     "the divisor"),
    ('form 1 one "One"\n  text "A" @7\n  text "B" @7\nend\n', 10, "string id 7 is already 'A'"),
    ('variable W ' + SETUP_GUID + ' id 2 size 2\n  u16 a\n  at 1 u8 b\nend\n', 10, "W.b overlaps a"),
    ('form 1 one "One"\n  checkbox V.a "A" id 3\n  checkbox V.b "B" id 3\nend\n', 10, "question id 3 is already"),
    ('form 1 one "One"\n  text "T"\nend\nform 1 two "Two"\n  text "U"\nend\n', 11,
     "form 1 is already defined at t.forms:8"),
    ('variable W ' + SETUP_GUID + ' id 1 size 2\n  u16 a\nend\n', 8, "varstore id 0x1 is already V's"),
    ('form 1 one "One"\n  frobnicate\nend\n', 9, "unknown statement 'frobnicate'"),
    ('form 1 one "One"\n  oneof V.a "A"\n  end\nend\n', 9, "a oneof needs at least one option"),
    ('form 1 one "One"\n  oneof V.a "A" room 4\n    option "x" 1\n  end\nend\n', 9, "16-bit options only"),
    # An open list: the firmware decides its length and keeps its value.
    ('variable L ' + SETUP_GUID + ' id 2 size 4\n  u16 e[]\nend\n', 9, "so L takes no size"),
    ('variable L ' + SETUP_GUID + ' id 2\n  u16 e[] = 0\nend\n', 9, "takes no default"),
    ('variable L ' + SETUP_GUID + ' id 2\n  char16 e[]\nend\n', 9, "not char16"),
    ('variable L ' + SETUP_GUID + ' id 2\n  u16 e[]\nend\nform 1 one "One"\n  numeric L.e "E" min 0 max 9\nend\n',
     12, "only a one-of stands for the entries"),
    ('variable L ' + SETUP_GUID + ' id 2\n  u16 e[]\nend\nform 1 one "One"\n  oneof L.e "E"\n    option "x" 1\n'
     '  end\nend\n', 12, "declare no options"),
])
def test_mistakes_are_reported_with_file_and_line(body, line, message):
    with pytest.raises(FormsError) as error:
        compiler.compile_formset(parse_description("t.forms", DESCRIPTION_HEAD + body))
    assert str(error.value).startswith(f"t.forms:{line}: "), str(error.value)
    assert message in str(error.value)


def test_the_command_reports_and_writes_nothing_on_a_mistake(tmp_path, tool):
    bad = tmp_path / "bad.forms"
    bad.write_text(DESCRIPTION_HEAD + 'form 1 one "One"\n  checkbox V.z "Z"\nend\n')
    result = tool("forms/formsc.py", bad, "--header", tmp_path / "out.h")
    assert result.returncode == 1 and f"{bad}:9: variable V has no field z" in result.stderr
    assert not (tmp_path / "out.h").exists()


@pytest.mark.skipif(shutil.which("clang++-16") is None, reason="needs clang++-16")
def test_generated_structs_compile_with_their_asserted_layout(board, tmp_path):
    (tmp_path / "board_forms.h").write_bytes(board["header"])
    (tmp_path / "board_forms.cpp").write_bytes(board["source"])
    result = subprocess.run(["clang++-16", "-std=c++20", "-fsyntax-only", "-Wall", "-Werror", f"-I{ROOT}",
                             f"-I{tmp_path}", str(tmp_path / "board_forms.cpp")],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    assert result.returncode == 0, result.stdout
    header = board["header"].decode()
    assert "static_assert(offsetof(SetupVariable, startInEasyMode) == 438);" in header
    assert "static_assert(sizeof(QONFYKSetupVariable) == 81);" in header


if __name__ == "__main__":
    sys.exit(pytest.main([__file__]))
