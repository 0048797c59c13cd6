"""Key names as the tests write them, mapped to QEMU's qcodes (US layout)."""

NAMED = {
    "enter": "ret", "return": "ret", "esc": "esc", "escape": "esc", "tab": "tab",
    "backspace": "backspace", "space": "spc", "delete": "delete", "del": "delete",
    "insert": "insert", "home": "home", "end": "end", "pageup": "pgup", "pagedown": "pgdn",
    "up": "up", "down": "down", "left": "left", "right": "right",
    "shift": "shift", "ctrl": "ctrl", "control": "ctrl", "alt": "alt", "meta": "meta_l",
    "plus": "kp_add", "minus": "minus", "kp_plus": "kp_add", "kp_minus": "kp_subtract",
    **{f"f{n}": f"f{n}" for n in range(1, 13)},
}

# Printable characters: (qcode, shifted).
_UNSHIFTED = {
    " ": "spc", "-": "minus", "=": "equal", "[": "bracket_left", "]": "bracket_right",
    "\\": "backslash", ";": "semicolon", "'": "apostrophe", "`": "grave_accent",
    ",": "comma", ".": "dot", "/": "slash", "\n": "ret", "\t": "tab",
}
_SHIFTED = {
    "!": "1", "@": "2", "#": "3", "$": "4", "%": "5", "^": "6", "&": "7", "*": "8", "(": "9",
    ")": "0", "_": "minus", "+": "equal", "{": "bracket_left", "}": "bracket_right",
    "|": "backslash", ":": "semicolon", '"': "apostrophe", "~": "grave_accent",
    "<": "comma", ">": "dot", "?": "slash",
}


def character(char):
    """Returns the qcodes that type one character, shift first when it needs one."""
    if len(char) != 1:
        raise ValueError(f"not one character: {char!r}")
    if char.isascii() and char.isdigit():
        return [char]
    if char.isascii() and char.isalpha():
        return ["shift", char.lower()] if char.isupper() else [char]
    if char in _UNSHIFTED:
        return [_UNSHIFTED[char]]
    if char in _SHIFTED:
        return ["shift", _SHIFTED[char]]
    raise ValueError(f"no key types {char!r} on a US layout")


def chord(name):
    """"Shift+Tab" -> ["shift", "tab"]; a single character types itself ("A" is Shift+a)."""
    if len(name) == 1:
        return character(name)
    parts = name.split("+") if "+" in name[1:] else [name]
    qcodes = []
    for part in parts:
        if len(part) == 1:
            qcodes += character(part)
            continue
        qcode = NAMED.get(part.lower())
        if qcode is None:
            raise ValueError(f"unknown key {part!r} in {name!r}")
        qcodes.append(qcode)
    return qcodes
