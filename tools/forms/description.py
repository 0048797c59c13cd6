"""Reads a form description: one form set, its variables, the special lists and the forms.

The language is line based. `#` starts a comment; a block ends with a line `end`.

    formset GUID "Title" help "Help text"
      class 1 subclass 0 slots 55           slots: the variable list's least length
    end

    variable Setup GUID [id N] [size N] [attributes 7] [efi|internal|nowriteback] [slot N]
      [at OFFSET] TYPE NAME[ [COUNT] ] [= VALUE] [mfg VALUE]
    end                                     TYPE: u8 u16 u32 u64 char16 (COUNT characters)
      TYPE NAME[]                           an open list in a variable without a size, whose
                                            length the firmware decides (BootOrder): no default,
                                            in no default image; a one-of over it gets its
                                            choices from the engine and declares none

    special NAME kind K [flags F] [text "..."]    a list whose items the engine generates;
                                                  NAME is the variable its questions test

    form ID NAME "Title"
      subtitle "Text"
      text "Prompt" ["Value"] [help "..."]
      ref FORM "Prompt" [help "..."]
      oneof VAR.FIELD "Prompt" [help "..."] [room N] [FLAGS]
                                            room: space for N 16-bit options that the
                                            driver adds at run time without changing the
                                            package's length
        option "Text" VALUE [default] [mfg]
      end
      checkbox VAR.FIELD "Prompt" [help] [FLAGS]
      numeric VAR.FIELD "Prompt" min A max B [step S] [hex|signed] [help] [FLAGS]
      string VAR.FIELD "Prompt" min A max B [help] [FLAGS]
      password VAR.FIELD "Prompt" min A max B [help] [FLAGS]
      date ["Prompt"] [VAR.FIELD] [help]    without a field: the real-time clock
      time ["Prompt"] [VAR.FIELD] [help]
      action "Prompt" [help] [FLAGS]
      nosubmitif "Message" EXPR             in the scope of the question above it
      suppressif EXPR  ...  end
      grayoutif EXPR  ...  end
    end

FLAGS: callback, reset, readonly, hidden, usergrey or userhidden (greyed or hidden at the
user access level), id N (pin the question id); an action may take
`name NAME` for its C++ constant. A question's default
comes from its field unless `default V` / `mfg V` (or an option's flags) give one.
EXPR (prefix): true | false | not E | and E E | or E E | eq VAR.FIELD VALUE |
multiple VAR.FIELD N (the question's value, signed when it is shown signed, divides by N).
A quoted text may be followed by @N, which pins its string id.
"""

import re
from dataclasses import dataclass, field
from pathlib import Path

INTEGER_TYPES = {"u8": 1, "u16": 2, "u32": 4, "u64": 8}
CHAR16 = "char16"
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\"}
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
QUESTION_FLAGS = ("callback", "reset", "readonly", "hidden", "usergrey", "userhidden")
# efi: read and written as an EFI variable; internal: kept in the engine's caches only;
# nowriteback: never written back.
VARIABLE_FLAGS = ("efi", "internal", "nowriteback")


class FormsError(Exception):
    """A fault in a description, reported as file:line: message."""

    def __init__(self, where, message):
        super().__init__(f"{where}: {message}" if where else message)


@dataclass(frozen=True)
class Where:
    path: str
    line: int

    def __str__(self):
        return f"{self.path}:{self.line}"


@dataclass
class Text:
    """A string of the board's package, with an id when the description pins one."""
    value: str
    pinned: int | None = None


@dataclass
class Field:
    name: str
    type: str
    count: int
    offset: int
    default: int | str
    mfg: int | str
    where: Where
    open: bool = False  # TYPE NAME[]: `count` is 1, the element a question addresses

    @property
    def width(self):
        return 2 * self.count if self.type == CHAR16 else INTEGER_TYPES[self.type] * self.count


@dataclass
class Variable:
    name: str
    guid: str
    varstore_id: int
    size: int
    attributes: int
    flags: set
    slot: int | None
    where: Where
    fields: dict = field(default_factory=dict)


@dataclass
class Special:
    variable: str
    kind: int
    flags: int
    text: str
    where: Where


@dataclass
class Expr:
    op: str  # true false not and or eq multiple
    args: list
    where: Where


@dataclass
class Statement:
    kind: str
    where: Where
    prompt: Text | None = None
    help: Text | None = None
    storage: tuple | None = None  # (variable name, field name)
    flags: set = field(default_factory=set)
    question_id: int | None = None
    name: str | None = None  # for the C++ constant of a question without a store
    options: list = field(default_factory=list)  # (Text, value, {"default", "mfg"})
    minimum: int = 0
    maximum: int = 0
    step: int = 0
    display: str = "unsigned"
    default: int | None = None
    mfg: int | None = None
    target: int | None = None  # ref: form id
    value_text: Text | None = None
    condition: Expr | None = None  # suppressif, grayoutif, nosubmitif
    body: list = field(default_factory=list)  # suppressif, grayoutif
    checks: list = field(default_factory=list)  # nosubmitif statements of a question
    room: int = 0  # oneof: options its driver may add at run time


@dataclass
class Form:
    form_id: int
    name: str
    title: Text
    where: Where
    body: list = field(default_factory=list)


@dataclass
class FormSet:
    guid: str = ""
    title: Text | None = None
    help: Text | None = None
    form_class: int = 1
    subclass: int = 0
    slots: int = 0
    variables: dict = field(default_factory=dict)
    specials: list = field(default_factory=list)
    forms: list = field(default_factory=list)
    where: Where | None = None


QUESTION_KINDS = {"oneof", "checkbox", "numeric", "string", "password", "date", "time", "action", "ref"}


def tokenize(line, where):
    """Words, numbers and Text literals of one line; a comment ends it."""
    tokens, index = [], 0
    while index < len(line):
        char = line[index]
        if char.isspace():
            index += 1
        elif char == "#":
            break
        elif char == '"':
            value, index = read_literal(line, index, where)
            pin = re.match(r"\s*@(\d+)", line[index:])
            pinned = None
            if pin:
                pinned = int(pin.group(1))
                if not 2 <= pinned <= 0xFFFF:
                    raise FormsError(where, f"string id {pinned} is outside 2..65535 (1 is the language name)")
                index += pin.end()
            tokens.append(Text(value, pinned))
        else:
            match = re.match(r"[^\s\"#]+", line[index:])
            tokens.append(match.group(0))
            index += match.end()
    return tokens


def read_literal(line, start, where):
    out, index = [], start + 1
    while True:
        if index >= len(line):
            raise FormsError(where, "string has no closing quote")
        char = line[index]
        if char == '"':
            return "".join(out), index + 1
        if char == "\\":
            escape = line[index + 1:index + 2]
            if escape not in ESCAPES:
                raise FormsError(where, f"unknown escape \\{escape}")
            out.append(ESCAPES[escape])
            index += 2
            continue
        if ord(char) > 0xFFFF:
            raise FormsError(where, f"U+{ord(char):X} lies outside UCS-2")
        out.append(char)
        index += 1


class Cursor:
    """The tokens of one line, taken from the left."""

    def __init__(self, tokens, where):
        self.tokens, self.where = list(tokens), where

    def more(self):
        return bool(self.tokens)

    def peek(self):
        return self.tokens[0] if self.tokens else None

    def take(self, what):
        if not self.tokens:
            raise FormsError(self.where, f"expected {what} at the end of the line")
        return self.tokens.pop(0)

    def word(self, what):
        token = self.take(what)
        if not isinstance(token, str):
            raise FormsError(self.where, f"expected {what}, got the string {token.value!r}")
        return token

    def text(self, what):
        token = self.take(what)
        if not isinstance(token, Text):
            raise FormsError(self.where, f"expected {what} in quotes, got {token!r}")
        return token

    def number(self, what, low=0, high=0xFFFFFFFFFFFFFFFF):
        token = self.word(what)
        value = parse_number(token, self.where, what)
        if not low <= value <= high:
            raise FormsError(self.where, f"{what} {token} is outside {low}..{high}")
        return value

    def identifier(self, what):
        token = self.word(what)
        if not IDENTIFIER.fullmatch(token):
            raise FormsError(self.where, f"{token!r} is not a name ({what})")
        return token

    def optional_text(self):
        if isinstance(self.peek(), Text):
            return self.tokens.pop(0)
        return None

    def done(self):
        if self.tokens:
            token = self.tokens[0]
            shown = f'"{token.value}"' if isinstance(token, Text) else token
            raise FormsError(self.where, f"unexpected {shown}")


def parse_number(token, where, what):
    try:
        return int(token, 0)
    except ValueError:
        try:
            value = int(token, 0 if not token.startswith("-") else 10)
        except ValueError:
            raise FormsError(where, f"expected {what}, got {token!r}") from None
        return value


def parse_guid(token, where):
    if not re.fullmatch(r"[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}", token):
        raise FormsError(where, f"{token!r} is not a GUID (XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX)")
    return token.upper()


class Reader:
    def __init__(self, path, text):
        self.path = str(path)
        self.lines = []
        for number, line in enumerate(text.splitlines(), 1):
            where = Where(self.path, number)
            tokens = tokenize(line, where)
            if tokens:
                self.lines.append(Cursor(tokens, where))
        self.position = 0

    def next(self):
        if self.position >= len(self.lines):
            return None
        line = self.lines[self.position]
        self.position += 1
        return line

    def block(self, opener):
        """The lines up to the `end` of a block that `opener` opened."""
        while True:
            line = self.next()
            if line is None:
                raise FormsError(opener.where, f"`{opener_word(opener)}` has no `end`")
            if line.peek() == "end":
                line.take("end")
                line.done()
                return
            yield line


def opener_word(cursor):
    return getattr(cursor, "opener", "block")


def read_description(path):
    try:
        text = Path(path).read_text(encoding="utf-8")
    except UnicodeDecodeError:
        raise FormsError(str(path), "not UTF-8") from None
    except OSError as error:
        raise FormsError(str(path), error.strerror) from None
    return parse_description(path, text)


def parse_description(path, text):
    reader = Reader(path, text)
    formset = FormSet()
    while (line := reader.next()) is not None:
        keyword = line.word("a keyword")
        line.opener = keyword
        if keyword == "formset":
            if formset.where:
                raise FormsError(line.where, f"a second formset; the first is at {formset.where}")
            read_formset(reader, line, formset)
        elif keyword == "variable":
            variable = read_variable(reader, line)
            if variable.name in formset.variables:
                raise FormsError(line.where, f"variable {variable.name} is already declared at "
                                             f"{formset.variables[variable.name].where}")
            formset.variables[variable.name] = variable
        elif keyword == "special":
            formset.specials.append(read_special(line))
        elif keyword == "form":
            formset.forms.append(read_form(reader, line))
        else:
            raise FormsError(line.where, f"unknown keyword {keyword!r} (formset, variable, special or form)")
    if formset.where is None:
        raise FormsError(str(path), "no formset")
    return formset


def read_formset(reader, line, formset):
    formset.where = line.where
    formset.guid = parse_guid(line.word("the form set's GUID"), line.where)
    formset.title = line.text("the title")
    if line.peek() == "help":
        line.take("help")
        formset.help = line.text("the help text")
    line.done()
    for inner in reader.block(line):
        while inner.more():
            word = inner.word("class, subclass or slots")
            if word == "class":
                formset.form_class = inner.number("the class", 0, 0xFFFF)
            elif word == "subclass":
                formset.subclass = inner.number("the subclass", 0, 0xFFFF)
            elif word == "slots":
                formset.slots = inner.number("the variable slot count", 1, 299)
            else:
                raise FormsError(inner.where, f"unknown form set setting {word!r}")


def read_variable(reader, line):
    name = line.identifier("the variable's name")
    guid = parse_guid(line.word("the variable's GUID"), line.where)
    settings = {"id": 0, "size": 0, "attributes": 7, "slot": None}
    flags = set()
    while line.more():
        word = line.word("a variable setting")
        if word in VARIABLE_FLAGS:
            flags.add(word)
        elif word in settings:
            settings[word] = line.number(word, 0, 0xFFFFFFFF)
        else:
            raise FormsError(line.where, f"unknown variable setting {word!r}")
    if settings["id"] > 0xFFFF or settings["size"] > 0xFFFF:
        raise FormsError(line.where, f"variable {name}: id and size are 16-bit")
    if len(name) > 39:
        raise FormsError(line.where, f"variable {name}: a name holds at most 39 characters")
    variable = Variable(name, guid, settings["id"], settings["size"], settings["attributes"], flags,
                        settings["slot"], line.where)
    offset = 0
    for inner in reader.block(line):
        declared = read_field(inner, offset)
        if declared.name in variable.fields:
            raise FormsError(inner.where, f"{name}.{declared.name} is already declared at "
                                          f"{variable.fields[declared.name].where}")
        end = declared.offset + declared.width
        if declared.open:
            check_open_field(variable, declared)
        elif end > variable.size:
            raise FormsError(inner.where, f"{name}.{declared.name} ends at byte {end}, beyond the "
                                          f"variable's {variable.size} bytes")
        for other in variable.fields.values():
            if declared.offset < other.offset + other.width and other.offset < end:
                raise FormsError(inner.where, f"{name}.{declared.name} overlaps {other.name} ({other.where})")
        variable.fields[declared.name] = declared
        offset = end
    return variable


def check_open_field(variable, declared):
    if variable.size:
        raise FormsError(declared.where, f"{variable.name}.{declared.name}[] is an open list, so {variable.name} "
                                         "takes no size")
    if variable.fields:
        raise FormsError(declared.where, f"an open list is the only field of {variable.name}")


def read_field(line, offset):
    word = line.word("a field type or `at`")
    if word == "at":
        offset = line.number("the field's offset", 0, 0xFFFF)
        word = line.word("a field type")
    if word not in INTEGER_TYPES and word != CHAR16:
        raise FormsError(line.where, f"unknown field type {word!r} (u8, u16, u32, u64 or char16)")
    declarator = line.word("the field's name")
    match = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)(?:\[(\d*)\])?", declarator)
    if not match:
        raise FormsError(line.where, f"{declarator!r} is not a field name")
    is_open = match.group(2) == ""
    if is_open:
        if word == CHAR16:
            raise FormsError(line.where, "an open list holds numbers, not char16")
        if line.peek() in ("=", "mfg"):
            raise FormsError(line.where, "an open list takes no default: the firmware keeps its value")
        line.done()
        return Field(match.group(1), word, 1, offset, None, None, line.where, open=True)
    count = int(match.group(2)) if match.group(2) else 1
    if count < 1:
        raise FormsError(line.where, "a field holds at least one element")
    default = mfg = "" if word == CHAR16 else 0
    if line.peek() == "=":
        line.take("=")
        default = mfg = field_value(line, word)
    if line.peek() == "mfg":
        line.take("mfg")
        mfg = field_value(line, word)
    line.done()
    declared = Field(match.group(1), word, count, offset, default, mfg, line.where)
    check_field_value(declared, declared.default)
    check_field_value(declared, declared.mfg)
    return declared


def field_value(line, kind):
    if kind == CHAR16:
        return line.text("the default text").value
    return line.number("the default value")


def check_field_value(declared, value):
    if declared.type == CHAR16:
        if len(value) >= declared.count:
            raise FormsError(declared.where, f"the default of {declared.name} needs {len(value) + 1} characters, "
                                             f"the field holds {declared.count}")
    elif value >= 1 << (8 * INTEGER_TYPES[declared.type]):
        raise FormsError(declared.where, f"{value} does not fit a {declared.type}")


def read_special(line):
    variable = line.identifier("the variable the special list tests")
    kind, flags, text = None, 0, ""
    while line.more():
        word = line.word("a special setting")
        if word == "kind":
            kind = line.number("the kind", 0, 0xFFFFFFFF)
        elif word == "flags":
            flags = line.number("the flags", 0, 0xFFFFFFFF)
        elif word == "text":
            text = line.text("the text").value
            if len(text) >= 40:
                raise FormsError(line.where, "a special record's text holds at most 39 characters")
        else:
            raise FormsError(line.where, f"unknown special setting {word!r}")
    if kind is None:
        raise FormsError(line.where, "a special list needs `kind K`")
    return Special(variable, kind, flags, text, line.where)


def read_form(reader, line):
    form_id = line.number("the form id", 1, 0xFFFF)
    name = line.identifier("the form's name")
    title = line.text("the form's title")
    line.done()
    form = Form(form_id, name, title, line.where)
    form.body = read_statements(reader, line)
    return form


def read_statements(reader, opener):
    body = []
    for line in reader.block(opener):
        keyword = line.word("a statement")
        line.opener = keyword
        statement = read_statement(reader, line, keyword)
        if statement.kind == "nosubmitif":
            question = body[-1] if body else None
            if question is None or question.kind not in QUESTION_KINDS - {"ref", "action"}:
                raise FormsError(line.where, "nosubmitif must follow the question it guards")
            question.checks.append(statement)
            continue
        body.append(statement)
    return body


def read_statement(reader, line, keyword):
    statement = Statement(keyword, line.where)
    if keyword == "subtitle":
        statement.prompt = line.text("the subtitle")
    elif keyword == "text":
        statement.prompt = line.text("the prompt")
        statement.value_text = line.optional_text()
        read_options(line, statement, allowed=("help",))
    elif keyword == "ref":
        statement.target = line.number("the form id", 1, 0xFFFF)
        statement.prompt = line.text("the prompt")
        read_options(line, statement, allowed=("help",) + QUESTION_FLAGS + ("id",))
    elif keyword == "oneof":
        statement.storage = storage(line)
        statement.prompt = line.text("the prompt")
        read_options(line, statement, allowed=("help", "default", "mfg", "id", "room") + QUESTION_FLAGS)
        for inner in reader.block(line):
            read_option(inner, statement)
    elif keyword in ("checkbox", "numeric", "string", "password"):
        statement.storage = storage(line)
        statement.prompt = line.text("the prompt")
        allowed = ("help", "id") + QUESTION_FLAGS
        if keyword == "checkbox":
            allowed += ("default", "mfg")
        elif keyword == "numeric":
            allowed += ("min", "max", "step", "hex", "signed", "default", "mfg")
        else:
            allowed += ("min", "max")
        read_options(line, statement, allowed=allowed)
    elif keyword in ("date", "time"):
        statement.prompt = line.optional_text() or Text("System Date" if keyword == "date" else "System Time")
        if line.more() and "." in str(line.peek()):
            statement.storage = storage(line)
        read_options(line, statement, allowed=("help", "id") + QUESTION_FLAGS)
    elif keyword == "action":
        statement.prompt = line.text("the prompt")
        read_options(line, statement, allowed=("help", "id", "name") + QUESTION_FLAGS)
    elif keyword == "nosubmitif":
        statement.prompt = line.text("the message")
        statement.condition = read_expression(line)
        line.done()
    elif keyword in ("suppressif", "grayoutif"):
        statement.condition = read_expression(line)
        line.done()
        statement.body = read_statements(reader, line)
    else:
        raise FormsError(line.where, f"unknown statement {keyword!r}")
    return statement


def storage(line):
    token = line.word("VARIABLE.FIELD")
    match = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)\.([A-Za-z_][A-Za-z0-9_]*)", token)
    if not match:
        raise FormsError(line.where, f"{token!r} is not VARIABLE.FIELD")
    return match.group(1), match.group(2)


def read_options(line, statement, allowed):
    while line.more():
        word = line.word("an attribute")
        if word not in allowed:
            raise FormsError(line.where, f"{statement.kind} takes no {word!r}")
        if word == "help":
            statement.help = line.text("the help text")
        elif word in QUESTION_FLAGS:
            statement.flags.add(word)
        elif word == "id":
            statement.question_id = line.number("the question id", 1, 0xFFFF)
        elif word == "name":
            statement.name = line.identifier("the question's name")
        elif word == "room":
            statement.room = line.number("the room for options", 1, 64)
        elif word in ("min", "max", "step"):
            value = line.number(word, -(1 << 63), (1 << 64) - 1)
            setattr(statement, {"min": "minimum", "max": "maximum", "step": "step"}[word], value)
        elif word in ("hex", "signed"):
            statement.display = word
        elif word in ("default", "mfg"):
            setattr(statement, word, line.number(f"the {word} value", -(1 << 63), (1 << 64) - 1))


def read_option(line, statement):
    word = line.word("option")
    if word != "option":
        raise FormsError(line.where, f"a oneof holds options, not {word!r}")
    text = line.text("the option's text")
    value = line.number("the option's value")
    marks = set()
    while line.more():
        mark = line.word("default or mfg")
        if mark not in ("default", "mfg"):
            raise FormsError(line.where, f"an option takes default or mfg, not {mark!r}")
        marks.add(mark)
    statement.options.append((text, value, marks, line.where))


def read_expression(line):
    where = line.where
    word = line.word("a condition")
    if word in ("true", "false"):
        return Expr(word, [], where)
    if word == "not":
        return Expr(word, [read_expression(line)], where)
    if word in ("and", "or"):
        return Expr(word, [read_expression(line), read_expression(line)], where)
    if word == "eq":
        return Expr(word, [storage(line), line.number("the compared value", 0, 0xFFFF)], where)
    if word == "multiple":
        return Expr(word, [storage(line), line.number("the divisor", 1, 0xFFFFFFFF)], where)
    raise FormsError(where, f"unknown condition {word!r} (true, false, not, and, or, eq, multiple)")
