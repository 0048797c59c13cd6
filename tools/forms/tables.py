"""The engine's records of a compiled form set, laid out as the setup data carries them:
pages, control data, variables, special lists and page ids (byte layouts of the engine's
tables; tools/setupdata.py places them in the blob)."""

import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import guid  # noqa: E402
import setupdata  # noqa: E402
from forms.compiler import CONTROL_TYPE, NO_DESTINATION  # noqa: E402

CONTROL_RECORD_SIZE = 64
VARIABLE_RECORD_SIZE = 128
SPECIAL_RECORD_SIZE = 104
PAGE_HEADER_SIZE = 32
CONTROL_ALIGNMENT = 8
FORM_SET_GUID_OFFSET = 20

VARIABLE_FLAG_NO_WRITE_BACK = 0x0002
VARIABLE_FLAG_INTERNAL = 0x0004
VARIABLE_FLAG_EFI = 0x1000
VARIABLE_FLAGS = {"nowriteback": VARIABLE_FLAG_NO_WRITE_BACK, "internal": VARIABLE_FLAG_INTERNAL,
                  "efi": VARIABLE_FLAG_EFI}

# Page-id 0 stands for the setup data's own pages (the root), 1 for the form set.
ROOT_PAGE_ID = 0
FORM_SET_PAGE_ID = 1
STUB_FORMS = (10001, 10004)


def value_bytes(value, width):
    if value is None:
        return bytes(width)
    return (value & ((1 << 8 * width) - 1)).to_bytes(width, "little")


def control_record(control, page_number, destination):
    width = control.width
    defaults = b""
    if width:
        defaults = value_bytes(control.manufacturing, width) + value_bytes(control.standard, width)
        for store, value in control.store_defaults:
            defaults += struct.pack("<H", store) + value_bytes(value, width)
    opcode = control.opcode or 0
    # The engine adds the chain value to the opcode's address, or to the package's start
    # when the record has no opcode.
    chain = 0
    if control.chain is not None:
        chain = (control.chain - opcode) & 0xFFFFFFFFFFFFFFFF
    record = struct.pack("<QIHHBBHHHHHIHHHHQQHHHH",
                         0, control.slot, control.question_id, 0, len(control.store_defaults) if width else 0, 0, 0,
                         CONTROL_TYPE[control.kind], page_number, destination, 0, control.flags, control.help, 0,
                         control.inner_count, 0, opcode, chain, width, width, control.prompt, 0)
    assert len(record) == CONTROL_RECORD_SIZE
    return record + defaults


def page_record(form_id, title, page_number, parent, page_id, offsets):
    header = struct.pack("<QHHHHHHIII", 0, page_id, form_id, 0, title, page_number, parent, 0, 0, len(offsets))
    assert len(header) == PAGE_HEADER_SIZE
    # Pages in the setup data carry one more word, read by nobody.
    return header + struct.pack(f"<{len(offsets)}I", *offsets) + bytes(4 if offsets else 8)


def variable_record(variable):
    if variable is None:
        # A slot that nothing stores: it lives in the engine's caches only.
        return struct.pack("<16s80sIIIHHQH6x", bytes(16), bytes(80), 0, 0, VARIABLE_FLAG_INTERNAL, 0, 0, 0, 0)
    name = variable.name.encode("utf-16-le").ljust(80, b"\0")
    flags = 0
    for word in variable.flags:
        flags |= VARIABLE_FLAGS[word]
    record = struct.pack("<16s80sIIIHHQH6x", guid.parse(variable.guid), name, variable.attributes,
                         variable.varstore_id, flags, 0, 0, 0, variable.size)
    assert len(record) == VARIABLE_RECORD_SIZE
    return record


def special_record(formset, special):
    variable = formset.variables[special.variable]
    text = special.text.encode("utf-16-le").ljust(80, b"\0")
    return guid.parse(variable.guid) + text + struct.pack("<II", special.flags, special.kind)


def page_id_record(formset):
    return guid.parse(formset.guid) + struct.pack("<HH", formset.form_class, formset.subclass)


def root_page_id_record(formset):
    return guid.parse(formset.guid) + struct.pack("<HH", 0, 0)


def build_setup_data(compiled, title_string, version_string, stub=False):
    """The setup data blob. Stub data hold empty pages for the start page and its parent and a
    forms-package length of 0, so the engine parses the live IFR instead."""
    formset = compiled.formset
    kept = [page for page in compiled.pages if not stub or page.form_id in STUB_FORMS]
    page_number = {page.form_id: number for number, page in enumerate(kept, 1)}
    # The control area starts with a neutral record: a page without controls contributes a
    # copy of the first record when the engine loads it.
    control_data = bytearray(control_record_neutral())
    pages = [page_record(0, 0, 0, 0, ROOT_PAGE_ID, [])]
    for number, page in enumerate(kept, 1):
        offsets = []
        for control in ([] if stub else page.controls):
            destination = page_number.get(control.destination_form, 0) if control.kind == "ref" else NO_DESTINATION
            setupdata.pad_to(control_data, CONTROL_ALIGNMENT)
            offsets.append(len(control_data))
            control_data += control_record(control, number, destination)
        parent = page_number.get(compiled.parents.get(page.form_id, 0), 0)
        pages.append(page_record(page.form_id, page.title, number, parent, FORM_SET_PAGE_ID, offsets))
    package_length = 0 if stub else len(compiled.forms_package)
    # The private slots of the clock questions come last; the engine's parse of the live forms
    # makes its own when the pages are not pre-parsed.
    slots = [v for v in compiled.slots if not (stub and v is not None and v.name == "" and "nowriteback" in v.flags)]
    data = setupdata.SetupData(
        title_string=title_string, version_string=version_string, pages=pages, control_data=bytes(control_data),
        variables=[variable_record(variable) for variable in slots],
        forms_lengths=[struct.pack("<II", package_length, 0)],
        special_variables=[special_record(formset, special) for special in formset.specials],
        page_ids=[root_page_id_record(formset), page_id_record(formset)])
    blob = bytearray(setupdata.layout(data))
    blob[FORM_SET_GUID_OFFSET:FORM_SET_GUID_OFFSET + 16] = guid.parse(formset.guid)
    return bytes(blob)


def control_record_neutral():
    return bytes(CONTROL_RECORD_SIZE)
