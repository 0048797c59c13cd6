"""Writes the bench's form set: a menu of three links to forms of 60, 100 and 1000 rows, a
mix of the kinds of question a board's page holds, over one EFI variable."""

import sys

GUID = "6F0B2D94-5C1E-4A7B-9E38-D21C47A05B86"
SIZES = {2: 60, 3: 100, 4: 1000}
TITLES = {2: "Sixty Rows", 3: "A Hundred Rows", 4: "A Thousand Rows"}
FIELDS = max(SIZES.values())


def row(index):
    """The row at `index` of a form: one-ofs, checkboxes, numbers and texts in turn."""
    name = f"BenchRows.f{index}"
    kind = index % 4
    if kind == 0:
        return [f'  oneof {name} "Choice {index}" help "A choice among three."',
                '    option "First" 0 default', '    option "Second" 1', '    option "Third" 2', '  end']
    if kind == 1:
        return [f'  checkbox {name} "Switch {index}" help "On or off."']
    if kind == 2:
        return [f'  numeric {name} "Level {index}" min 0 max 200 help "A level from 0 to 200."']
    return [f'  text "Reading {index}" "Steady" help "A value to read."']


def description():
    lines = [f'formset {GUID} "Bench Rows" help "Forms of many rows"', "  class 0 subclass 0", "end", "",
             f"variable BenchRows {GUID} id 1 size {FIELDS} attributes 7 efi"]
    lines += [f"  u8 f{i} = 0" for i in range(FIELDS)]
    lines += ["end", "", 'form 1 main "Bench Rows"']
    lines += [f'  ref {form} "{TITLES[form]}" help "A form of {rows} rows."' for form, rows in SIZES.items()]
    lines.append("end")
    for form, rows in SIZES.items():
        lines += ["", f'form {form} rows{rows} "{TITLES[form]}"']
        for index in range(rows):
            lines += row(index)
        lines.append("end")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(description())
