"""Turns a parsed description into IFR, strings and the engine's pre-parsed records.

The records mirror what the engine's own parser makes of the same IFR, so the setup data can
stand in for a parse: one control record a statement (conditions make none), each with the
position of its opcode and of the outermost condition around it."""

import struct
import sys
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import guid  # noqa: E402
from forms import ifr  # noqa: E402
from forms.description import CHAR16, INTEGER_TYPES, FormsError, Text, Variable  # noqa: E402

LANGUAGE_NAME_ID = 1
# Slots that the engine reads and writes as plain EFI variables by their number alone.
ZERO_GUID = "00000000-0000-0000-0000-000000000000"
DIRECT_SLOTS = set(range(1, 16)) | set(range(22, 26)) | set(range(47, 55))
# An own GUID for the class and subclass extension: the engine reads only its byte +18.
CLASS_EXTENSION_GUID = "5D0F9A5E-2B61-4C7E-A3B8-0E6F4C1D7A92"
EXTEND_CLASS = 3
EXTEND_SUBCLASS = 4

# Engine control types and flags of the records (the forms engine's code space).
CONTROL_TYPE = {"ref": 0x01, "text": 0x03, "date": 0x04, "time": 0x05, "oneof": 0x06, "subtitle": 0x08,
                "checkbox": 0x0A, "numeric": 0x0B, "password": 0x0D, "string": 0x13, "nosubmitif": 0x16,
                "action": 0x1B}
CONTROL_FLAG_VALID = 0x01
CONTROL_FLAG_RESET_REQUIRED = 0x08
CONTROL_FLAG_READ_ONLY = 0x10
CONTROL_FLAG_INTERACTIVE = 0x20
# The access bits (1-2): 2 greys a control out, 3 hides it, both only at the user level.
ACCESS_SHIFT = 1
ACCESS = {"usergrey": 2, "userhidden": 3}
REFRESH_SHIFT = 8
RTC_REFRESH_TICKS = 5
NO_DESTINATION = 0xFFFF


@dataclass
class Control:
    """One engine control record in the making."""
    kind: str
    opcode: int | None  # position in the forms package
    chain: int | None
    question_id: int = 0
    slot: int = 0
    prompt: int = 0
    help: int = 0
    flags: int = CONTROL_FLAG_VALID
    destination_form: int | None = None
    inner_count: int = 0
    width: int = 0
    standard: int | bytes | None = None
    manufacturing: int | bytes | None = None
    store_defaults: list = field(default_factory=list)  # (store id, value)


@dataclass
class Page:
    form_id: int
    title: int
    controls: list = field(default_factory=list)
    scoped_opcodes: int = 0


@dataclass
class Compiled:
    formset: object
    strings: dict  # id -> text
    slots: list  # slot -> Variable or None
    question_ids: dict  # (variable, field) -> question id
    forms_package: bytes
    defaults: dict  # variable name -> (standard bytes, manufacturing bytes)
    pages: list
    parents: dict  # form id -> parent form id (0 = none)


class Strings:
    def __init__(self):
        self.by_id = {}
        self.by_text = {}
        self.pinned_where = {}

    def pin(self, text, where):
        if text.pinned is None:
            return
        known = self.by_id.get(text.pinned)
        if known is not None and known != text.value:
            raise FormsError(where, f"string id {text.pinned} is already {known!r} ({self.pinned_where[text.pinned]})")
        self.by_id[text.pinned] = text.value
        self.pinned_where.setdefault(text.pinned, where)
        self.by_text.setdefault(text.value, text.pinned)

    def id_of(self, text):
        if text is None:
            return 0
        if text.pinned is not None:
            return text.pinned
        if text.value in self.by_text:
            return self.by_text[text.value]
        new = LANGUAGE_NAME_ID + 1
        while new in self.by_id:
            new += 1
        self.by_id[new] = text.value
        self.by_text[text.value] = new
        return new


def walk(statements):
    for statement in statements:
        yield statement
        yield from walk(statement.body)
        yield from statement.checks


def all_statements(formset):
    for form in formset.forms:
        yield from walk(form.body)


def all_texts(formset):
    yield formset.title, formset.where
    yield formset.help, formset.where
    for form in formset.forms:
        yield form.title, form.where
    for statement in all_statements(formset):
        yield statement.prompt, statement.where
        yield statement.help, statement.where
        yield statement.value_text, statement.where
        for text, _, _, where in statement.options:
            yield text, where


def assign_slots(formset):
    explicit = {}
    for variable in formset.variables.values():
        if variable.slot is None:
            continue
        if variable.slot in explicit:
            raise FormsError(variable.where, f"slot {variable.slot} already belongs to {explicit[variable.slot].name}")
        explicit[variable.slot] = variable
    slots = dict(explicit)
    for variable in formset.variables.values():
        if variable.slot is not None:
            continue
        # A store the engine would take for a plain variable by its number must not land there.
        number = 0
        while number in slots or number in DIRECT_SLOTS:
            number += 1
        slots[number] = variable
    # The engine's parser makes a "Setup" under the form set's own GUID when the list has none,
    # and so do the pre-parsed tables; this one lives in its caches only, so nothing asks a
    # driver for it.
    if not any(v.name == "Setup" and v.guid == formset.guid for v in formset.variables.values()):
        number = 0
        while number in slots or number in DIRECT_SLOTS:
            number += 1
        slots[number] = Variable("Setup", formset.guid, 0, 0, 7, {"internal"}, number, formset.where)
    count = max(formset.slots, max(slots) + 1 if slots else 0)
    return [slots.get(number) for number in range(count)]


def assign_question_ids(formset):
    pinned = {}
    for statement in all_statements(formset):
        if statement.question_id is not None:
            if statement.question_id in pinned:
                raise FormsError(statement.where, f"question id {statement.question_id} is already used at "
                                                  f"{pinned[statement.question_id]}")
            pinned[statement.question_id] = statement.where
    next_id = 1
    for statement in all_statements(formset):
        if statement.kind in ("subtitle", "text", "suppressif", "grayoutif", "nosubmitif"):
            continue
        if statement.question_id is None:
            while next_id in pinned:
                next_id += 1
            statement.question_id = next_id
            pinned[next_id] = statement.where


def check_storage(formset, statement):
    name, field_name = statement.storage
    variable = formset.variables.get(name)
    if variable is None:
        raise FormsError(statement.where, f"no variable {name}")
    declared = variable.fields.get(field_name)
    if declared is None:
        raise FormsError(statement.where, f"variable {name} has no field {field_name}")
    if variable.varstore_id == 0:
        raise FormsError(statement.where, f"variable {name} has no varstore id; give it `id N`")
    return variable, declared


class Emitter:
    def __init__(self, formset, strings, slots, question_ids):
        self.formset = formset
        self.strings = strings
        self.slots = slots
        self.slot_of = {id(variable): number for number, variable in enumerate(slots) if variable}
        self.question_ids = question_ids
        self.stream = ifr.Stream()
        self.chain = []  # positions of the open condition opcodes
        self.pages = []
        self.defaults = {}  # (variable, field) -> (standard, manufacturing) that a question gives

    def text(self, text):
        return self.strings.id_of(text)

    def private_slot(self, width, where):
        self.slots.append(Variable("", ZERO_GUID, 0, width, 0, {"internal", "nowriteback"}, len(self.slots), where))
        return len(self.slots) - 1

    def emit(self):
        formset, out = self.formset, self.stream
        body = (guid.parse(formset.guid) + struct.pack("<HHB", self.text(formset.title), self.text(formset.help), 1)
                + guid.parse(ifr.PLATFORM_SETUP_CLASS))
        out.op(ifr.FORM_SET, body, scope=True)
        out.op(ifr.GUID, guid.parse(CLASS_EXTENSION_GUID) + struct.pack("<BH", EXTEND_CLASS, formset.form_class))
        out.op(ifr.GUID, guid.parse(CLASS_EXTENSION_GUID) + struct.pack("<BH", EXTEND_SUBCLASS, formset.subclass))
        out.op(ifr.DEFAULTSTORE, struct.pack("<HH", self.text(Text("Standard")), ifr.DEFAULT_STANDARD))
        out.op(ifr.DEFAULTSTORE, struct.pack("<HH", self.text(Text("Manufacturing")), ifr.DEFAULT_MANUFACTURING))
        used = {statement.storage[0] for statement in all_statements(formset) if statement.storage}
        for variable in formset.variables.values():
            if variable.name in used:
                self.varstore(variable)
        for form in formset.forms:
            page = Page(form.form_id, self.text(form.title))
            self.pages.append(page)
            out.op(ifr.FORM, struct.pack("<HH", form.form_id, page.title), scope=True)
            self.statements(form.body, page)
            out.end()
        out.end()
        return ifr.forms_package(out)

    def varstore(self, variable):
        name = variable.name.encode("ascii") + b"\0"
        if "efi" in variable.flags:
            body = (struct.pack("<H", variable.varstore_id) + guid.parse(variable.guid)
                    + struct.pack("<IH", variable.attributes, variable.size) + name)
            self.stream.op(ifr.VARSTORE_EFI, body)
        else:
            body = guid.parse(variable.guid) + struct.pack("<HH", variable.varstore_id, variable.size) + name
            self.stream.op(ifr.VARSTORE, body)

    def statements(self, statements, page):
        for statement in statements:
            if statement.kind in ("suppressif", "grayoutif"):
                self.condition(statement, page)
            elif "hidden" in statement.flags:
                at = self.stream.op(ifr.SUPPRESS_IF, scope=True)
                self.chain.append(at)
                self.stream.op(ifr.TRUE)
                self.statement(statement, page)
                self.stream.end()
                self.chain.pop()
            else:
                self.statement(statement, page)

    def condition(self, statement, page):
        code = ifr.SUPPRESS_IF if statement.kind == "suppressif" else ifr.GRAY_OUT_IF
        at = self.stream.op(code, scope=True)
        self.chain.append(at)
        self.expression(statement.condition)
        self.statements(statement.body, page)
        self.stream.end()
        self.chain.pop()

    def expression(self, expr):
        out = self.stream
        if expr.op == "true":
            out.op(ifr.TRUE)
        elif expr.op == "false":
            out.op(ifr.FALSE)
        elif expr.op == "not":
            self.expression(expr.args[0])
            out.op(ifr.NOT)
        elif expr.op in ("and", "or"):
            self.expression(expr.args[0])
            self.expression(expr.args[1])
            out.op(ifr.AND if expr.op == "and" else ifr.OR)
        elif expr.op == "multiple":
            self.multiple(expr)
        else:
            storage, value = expr.args
            out.op(ifr.EQ_ID_VAL, struct.pack("<HH", self.tested_question(expr, storage), value))

    def tested_question(self, expr, storage):
        question = self.question_ids.get(storage)
        if question is None:
            raise FormsError(expr.where, f"no question stores {storage[0]}.{storage[1]}, so nothing can test it")
        return question

    def multiple(self, expr):
        """(value + K) & mask, mod N, equals 0. The question's value is its field's bytes as an
        unsigned number; K, a multiple of N, lifts a signed field's lowest value to 0 or above
        so that the remainder is that of the signed value."""
        storage, divisor = expr.args
        question = self.tested_question(expr, storage)
        statement = next(s for s in all_statements(self.formset) if s.storage == storage)
        _, declared = check_storage(self.formset, statement)
        if declared.type not in INTEGER_TYPES:
            raise FormsError(expr.where, f"{storage[0]}.{storage[1]} holds no number to divide")
        mask = (1 << 8 * INTEGER_TYPES[declared.type]) - 1
        lowest = statement.minimum if statement.display == "signed" else 0
        lift = -(lowest // divisor) * divisor if lowest < 0 else 0
        if lift + statement.maximum > mask:
            raise FormsError(expr.where, f"{statement.minimum}..{statement.maximum} is too wide to test for "
                                         f"multiples of {divisor}")
        out = self.stream
        out.op(ifr.QUESTION_REF1, struct.pack("<H", question))
        if lift:
            out.op(ifr.UINT64, struct.pack("<Q", lift))
            out.op(ifr.ADD)
            out.op(ifr.UINT64, struct.pack("<Q", mask))
            out.op(ifr.BITWISE_AND)
        out.op(ifr.UINT64, struct.pack("<Q", divisor))
        out.op(ifr.MODULO)
        out.op(ifr.UINT64, struct.pack("<Q", 0))
        out.op(ifr.EQUAL)

    def statement(self, statement, page):
        control = Control(statement.kind, None, self.chain[0] if self.chain else None)
        control.prompt = self.text(statement.prompt)
        control.help = self.text(statement.help)
        question_flags = 0
        if "readonly" in statement.flags:
            question_flags |= ifr.FLAG_READ_ONLY
            control.flags |= CONTROL_FLAG_READ_ONLY
        if "callback" in statement.flags:
            question_flags |= ifr.FLAG_CALLBACK
            control.flags |= CONTROL_FLAG_INTERACTIVE
        if "reset" in statement.flags:
            question_flags |= ifr.FLAG_RESET_REQUIRED
            control.flags |= CONTROL_FLAG_RESET_REQUIRED
        for word, access in ACCESS.items():
            if word in statement.flags:
                control.flags |= access << ACCESS_SHIFT
        variable = declared = None
        if statement.storage:
            variable, declared = check_storage(self.formset, statement)
            control.slot = self.slot_of[id(variable)]
            if declared.open and statement.kind != "oneof":
                raise FormsError(statement.where, f"only a one-of stands for the entries of the open list "
                                                  f"{variable.name}.{declared.name}[]")
        elif statement.kind in ("date", "time"):
            # As the engine's parser does: a clock question without a store keeps its value in a
            # variable of its own that is never written, so that no edit reaches "Setup".
            control.slot = self.private_slot(4 if statement.kind == "date" else 3, statement.where)
        control.question_id = statement.question_id or 0
        header = ifr.question_header(control.prompt, control.help, control.question_id,
                                     variable.varstore_id if variable else 0, declared.offset if declared else 0,
                                     question_flags)
        control.inner_count = page.scoped_opcodes
        before = self.stream.count
        self.pending_checks, self.check_positions = statement.checks, []
        emit = getattr(self, "emit_" + statement.kind)
        control.opcode = emit(statement, control, header, variable, declared)
        page.controls.append(control)
        # Everything inside the statement's own scope counts for the statements after it.
        page.scoped_opcodes += self.stream.count - before - 1
        for check, position in zip(statement.checks, self.check_positions):
            record = Control("nosubmitif", None, position, control.question_id, control.slot, self.text(check.prompt))
            record.inner_count = page.scoped_opcodes
            page.controls.append(record)

    def scope_end(self):
        """Closes a statement's scope, with the no-submit checks that guard it inside."""
        for check in self.pending_checks:
            self.check_positions.append(self.stream.op(ifr.NO_SUBMIT_IF, struct.pack("<H", self.text(check.prompt)),
                                                       scope=True))
            self.expression(check.condition)
            self.stream.end()
        self.pending_checks = []
        self.stream.end()

    def emit_subtitle(self, statement, control, header, variable, declared):
        at = self.stream.op(ifr.SUBTITLE, struct.pack("<HHB", control.prompt, 0, 0), scope=True)
        self.scope_end()
        return at

    def emit_text(self, statement, control, header, variable, declared):
        body = struct.pack("<HHH", control.prompt, control.help, self.text(statement.value_text))
        at = self.stream.op(ifr.TEXT, body, scope=True)
        self.scope_end()
        return at

    def emit_ref(self, statement, control, header, variable, declared):
        control.destination_form = statement.target
        at = self.stream.op(ifr.REF, header + struct.pack("<H", statement.target), scope=True)
        self.scope_end()
        return at

    def emit_action(self, statement, control, header, variable, declared):
        at = self.stream.op(ifr.ACTION, header, scope=True)
        self.scope_end()
        return at

    def emit_oneof(self, statement, control, header, variable, declared):
        width = integer_field(statement, declared)
        if declared.open:
            return self.emit_open_oneof(statement, control, header, variable, declared, width)
        if not statement.options:
            raise FormsError(statement.where, "a oneof needs at least one option")
        values = [value for _, value, _, _ in statement.options]
        for text, value, _, where in statement.options:
            if value >= 1 << 8 * width:
                raise FormsError(where, f"option value {value} does not fit the {width}-byte field")
        standard = pick_option(statement, "default", declared.default, values)
        manufacturing = pick_option(statement, "mfg", declared.mfg, values)
        flags = ifr.NUMERIC_SIZE[width] | ifr.DISPLAY_UINT_DEC
        at = self.stream.op(ifr.ONE_OF, header + ifr.numeric_body(flags, width, min(values), max(values), 0),
                            scope=True)
        for text, value, _, _ in statement.options:
            option_flags = (ifr.OPTION_DEFAULT if value == standard else 0) | (
                ifr.OPTION_DEFAULT_MFG if value == manufacturing else 0)
            self.stream.op(ifr.ONE_OF_OPTION, struct.pack("<HBB", self.text(text), option_flags, ifr.VALUE_TYPE[width])
                           + ifr.typed_value(width, value))
        if statement.room:
            if width != 2:
                raise FormsError(statement.where, "room is made for 16-bit options only")
            # Room for that many options and one opcode more, so that any number up to it
            # leaves a remainder that an opcode can fill.
            filler = ifr.room_opcodes(ifr.ONE_OF_OPTION_16_SIZE * statement.room + ifr.ROOM_OPCODE_MIN + 6)
            at_filler = 0
            while at_filler < len(filler):
                length = filler[at_filler + 1]
                self.stream.op(ifr.GUID, filler[at_filler + 2:at_filler + length])
                at_filler += length
        self.scope_end()
        control.width, control.standard, control.manufacturing = width, standard, manufacturing
        self.defaults[statement.storage] = (standard, manufacturing)
        return at

    def emit_open_oneof(self, statement, control, header, variable, declared, width):
        """A one-of over an entry of a list that the firmware keeps: the engine writes its
        choices and moves it along the list for each entry, and the list's defaults are the
        engine's own, so the question carries none."""
        if statement.options:
            raise FormsError(statement.where, f"the engine fills the choices of {variable.name}.{declared.name}[]; "
                                              "declare no options")
        if statement.default is not None or statement.mfg is not None:
            raise FormsError(statement.where, f"{variable.name}.{declared.name}[] takes no default")
        flags = ifr.NUMERIC_SIZE[width] | ifr.DISPLAY_UINT_DEC
        limit = (1 << 8 * width) - 1
        at = self.stream.op(ifr.ONE_OF, header + ifr.numeric_body(flags, width, 0, limit, 0), scope=True)
        self.scope_end()
        control.width = width
        return at

    def emit_checkbox(self, statement, control, header, variable, declared):
        if declared.width != 1 or declared.type == CHAR16:
            raise FormsError(statement.where, f"a checkbox stores one byte; {declared.name} is {declared.width}")
        standard = statement.default if statement.default is not None else declared.default
        manufacturing = statement.mfg if statement.mfg is not None else declared.mfg
        for value in (standard, manufacturing):
            if value not in (0, 1):
                raise FormsError(statement.where, f"a checkbox default is 0 or 1, not {value}")
        flags = (ifr.CHECKBOX_DEFAULT if standard else 0) | (ifr.CHECKBOX_DEFAULT_MFG if manufacturing else 0)
        at = self.stream.op(ifr.CHECKBOX, header + bytes([flags]), scope=True)
        self.scope_end()
        # Its defaults are the flags, 0 where a flag is clear, as the parser records them.
        control.width, control.standard, control.manufacturing = 1, standard, manufacturing
        self.defaults[statement.storage] = (standard, manufacturing)
        return at

    def emit_numeric(self, statement, control, header, variable, declared):
        width = integer_field(statement, declared)
        low, high = statement.minimum, statement.maximum
        signed = statement.display == "signed"
        limit_low, limit_high = (-(1 << 8 * width - 1), (1 << 8 * width - 1) - 1) if signed else (0, (1 << 8 * width) - 1)
        for name, value in (("min", low), ("max", high)):
            if not limit_low <= value <= limit_high:
                raise FormsError(statement.where, f"{name} {value} does not fit a {'signed ' if signed else ''}"
                                                  f"{width}-byte field")
        if low > high:
            raise FormsError(statement.where, f"min {low} is above max {high}")
        standard = statement.default if statement.default is not None else declared.default
        manufacturing = statement.mfg if statement.mfg is not None else declared.mfg
        for name, value in (("default", standard), ("mfg default", manufacturing)):
            shown = to_signed(value, width) if signed else value
            if not low <= shown <= high:
                raise FormsError(statement.where, f"the {name} {shown} lies outside {low}..{high}")
        display = {"signed": ifr.DISPLAY_INT_DEC, "hex": ifr.DISPLAY_UINT_HEX}.get(statement.display,
                                                                                  ifr.DISPLAY_UINT_DEC)
        mask = (1 << 8 * width) - 1
        body = ifr.numeric_body(ifr.NUMERIC_SIZE[width] | display, width, low & mask, high & mask, statement.step)
        at = self.stream.op(ifr.NUMERIC, header + body, scope=True)
        value_type = ifr.VALUE_TYPE[width]
        self.stream.op(ifr.DEFAULT, struct.pack("<HB", ifr.DEFAULT_STANDARD, value_type)
                       + ifr.typed_value(width, standard))
        control.store_defaults.append((ifr.DEFAULT_STANDARD, standard & mask))
        if manufacturing != standard:
            self.stream.op(ifr.DEFAULT, struct.pack("<HB", ifr.DEFAULT_MANUFACTURING, value_type)
                           + ifr.typed_value(width, manufacturing))
            control.store_defaults.append((ifr.DEFAULT_MANUFACTURING, manufacturing & mask))
        self.scope_end()
        control.width, control.standard = width, standard & mask
        # The engine's parser takes only store 0x20 for the manufacturing default; the board's
        # "MfgDefaults" image carries the real one.
        control.manufacturing = 0
        self.defaults[statement.storage] = (standard & mask, manufacturing & mask)
        return at

    def emit_string(self, statement, control, header, variable, declared):
        return self.text_question(ifr.STRING, "<BBB", statement, header, declared, 0xFF)

    def emit_password(self, statement, control, header, variable, declared):
        return self.text_question(ifr.PASSWORD, "<HH", statement, header, declared, 0xFFFF)

    def text_question(self, code, layout, statement, header, declared, limit):
        if declared.type != CHAR16:
            raise FormsError(statement.where, f"{statement.kind} stores text; {declared.name} is a {declared.type}")
        if not 0 <= statement.minimum <= statement.maximum <= min(declared.count, limit):
            raise FormsError(statement.where, f"min {statement.minimum} and max {statement.maximum} must satisfy "
                                              f"0 <= min <= max <= {min(declared.count, limit)} (the field's size)")
        values = (statement.minimum, statement.maximum) + ((0,) if code == ifr.STRING else ())
        at = self.stream.op(code, header + struct.pack(layout, *values), scope=True)
        self.scope_end()
        return at

    def emit_date(self, statement, control, header, variable, declared):
        return self.clock_question(ifr.DATE, 4, statement, control, header, declared)

    def emit_time(self, statement, control, header, variable, declared):
        return self.clock_question(ifr.TIME, 3, statement, control, header, declared)

    def clock_question(self, code, width, statement, control, header, declared):
        flags = 0
        if declared is None:
            flags = ifr.DATE_STORAGE_TIME
            control.flags |= RTC_REFRESH_TICKS << REFRESH_SHIFT
        elif declared.width != width:
            raise FormsError(statement.where, f"a {statement.kind} stores {width} bytes; {declared.name} is "
                                              f"{declared.width}")
        at = self.stream.op(code, header + bytes([flags]), scope=True)
        self.scope_end()
        return at


def integer_field(statement, declared):
    if declared.type == CHAR16 or declared.count != 1:
        raise FormsError(statement.where, f"{statement.kind} stores one number; {declared.name} is "
                                          f"{declared.type}[{declared.count}]")
    return INTEGER_TYPES[declared.type]


def to_signed(value, width):
    value &= (1 << 8 * width) - 1
    return value - (1 << 8 * width) if value >> (8 * width - 1) else value


def pick_option(statement, mark, field_value, values):
    marked = [value for _, value, marks, _ in statement.options if mark in marks]
    if len(marked) > 1:
        raise FormsError(statement.where, f"more than one option is marked {mark}")
    if marked:
        return marked[0]
    override = statement.default if mark == "default" else statement.mfg
    value = override if override is not None else field_value
    if value not in values:
        raise FormsError(statement.where, f"the {'default' if mark == 'default' else 'mfg default'} {value} "
                                          f"of {statement.storage[0]}.{statement.storage[1]} is none of the options")
    return value


def form_parents(formset):
    """Each form's parent form, found the way the engine builds its form-id map: a form that
    a REF of another form names is that form's child (the last such REF wins), and every other
    form but the first is a child of the first."""
    if not formset.forms:
        return {}
    first = formset.forms[0].form_id
    parent = {}
    for form in formset.forms:
        if form.form_id not in parent:
            parent[form.form_id] = 0 if form.form_id == first else first
        for statement in walk(form.body):
            if statement.kind == "ref" and statement.target not in (first, form.form_id):
                parent[statement.target] = form.form_id
    # A loop of REFs that never reaches the first form hangs under the first form.
    for start in list(parent):
        seen, current = set(), start
        while parent.get(current, 0) not in (0, first):
            if current in seen:
                parent[start] = first
                break
            seen.add(current)
            current = parent[current]
    return parent


def check_forms(formset):
    # The engine resolves a question's store by its varstore id alone, so a second store under
    # one id would take the first one's bytes.
    stores = {}
    for variable in formset.variables.values():
        if variable.varstore_id == 0:
            continue
        if variable.varstore_id in stores:
            first = stores[variable.varstore_id]
            raise FormsError(variable.where, f"varstore id {variable.varstore_id:#x} is already {first.name}'s "
                                             f"({first.where})")
        stores[variable.varstore_id] = variable
    known = {}
    for form in formset.forms:
        if form.form_id in known:
            raise FormsError(form.where, f"form {form.form_id} is already defined at {known[form.form_id]}")
        known[form.form_id] = form.where
    names = set()
    for form in formset.forms:
        if form.name in names:
            raise FormsError(form.where, f"a second form named {form.name}")
        names.add(form.name)
        for statement in walk(form.body):
            if statement.kind == "ref" and statement.target not in known:
                raise FormsError(statement.where, f"ref to form {statement.target}, which is not defined")
    for special in formset.specials:
        variable = formset.variables.get(special.variable)
        if variable is None:
            raise FormsError(special.where, f"no variable {special.variable}")
        if variable.guid == formset.variables.get("Setup", variable).guid and variable.name != "Setup" and \
                "Setup" in formset.variables:
            raise FormsError(special.where, f"{special.variable} shares the GUID of Setup, so every Setup question "
                                            "would count as an item of the list")


def compile_formset(formset):
    check_forms(formset)
    strings = Strings()
    strings.by_id[LANGUAGE_NAME_ID] = "English"
    for text, where in all_texts(formset):
        if text is not None:
            strings.pin(text, where)
    slots = assign_slots(formset)
    assign_question_ids(formset)
    question_ids = {}
    for statement in all_statements(formset):
        if statement.storage and statement.storage not in question_ids:
            question_ids[statement.storage] = statement.question_id
    emitter = Emitter(formset, strings, slots, question_ids)
    package = emitter.emit()
    return Compiled(formset, dict(strings.by_id), slots, question_ids, package,
                    variable_defaults(formset, emitter.defaults), emitter.pages, form_parents(formset))


def field_bytes(declared, value):
    if declared.type == CHAR16:
        return value.encode("utf-16-le").ljust(declared.width, b"\0")
    width = INTEGER_TYPES[declared.type]
    return ((value & ((1 << 8 * width) - 1)).to_bytes(width, "little")) * declared.count


def variable_defaults(formset, question_defaults):
    """Each variable's whole default value: its fields' defaults, with what its questions say
    over them."""
    out = {}
    for variable in formset.variables.values():
        standard, manufacturing = bytearray(variable.size), bytearray(variable.size)
        for declared in variable.fields.values():
            if declared.open:
                continue
            std, mfg = question_defaults.get((variable.name, declared.name), (declared.default, declared.mfg))
            end = declared.offset + declared.width
            standard[declared.offset:end] = field_bytes(declared, std)
            manufacturing[declared.offset:end] = field_bytes(declared, mfg)
        out[variable.name] = (bytes(standard), bytes(manufacturing))
    return out
