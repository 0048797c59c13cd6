"""Translations of a form description's strings, one UTF-8 file a language:

  language de-DE "Deutsch"
  "Main" = "Hauptmenü"
  "Boot Option #%d" = "Startoption #%d"

Each line maps a text of the description, as it stands there, to its translation (the string
compiler's literals and escapes). A text that a file does not give stays English in that
language, except in the forms that must be whole: their titles and every text with a letter
in the forms named. The same conversions, in the same order, as the English are required.
"""

import re
from pathlib import Path

import strings
from forms.compiler import walk
from forms.description import FormsError


def fault(path, line, message):
    return FormsError(f"{path}:{line}" if line else str(path), message)


def read_translation(path):
    """A strings.Language whose strings map each English text to its translation."""
    try:
        lines = strings.read_lines(path)
    except strings.StringsError as error:
        raise FormsError(str(path), str(error)) from error
    translation = None
    for number, line in enumerate(lines, 1):
        if strings.is_blank(line):
            continue
        try:
            if translation is None:
                match = re.fullmatch(r"language\s+(\S+)\s+(.*)", line.strip())
                if not match or not strings.LANGUAGE_CODE.fullmatch(match.group(1)):
                    raise fault(path, number, 'the first line must be `language CODE "Display name"`')
                if Path(path).stem != match.group(1):
                    raise fault(path, number, f"file declares {match.group(1)} but is named {Path(path).name}")
                translation = strings.Language(match.group(1), strings.parse_whole_literal(match.group(2), path, number),
                                          Path(path))
                continue
            english, rest = strings.parse_literal(line.strip(), path, number)
            rest = rest.strip()
            if not rest.startswith("="):
                raise fault(path, number, 'expected `"English" = "translation"`')
            text = strings.parse_whole_literal(rest[1:].strip(), path, number)
        except strings.StringsError as error:
            raise FormsError(f"{path}:{number}", str(error).split(": ", 1)[-1]) from error
        if english in translation.strings:
            raise fault(path, number, f"{english!r} is already translated on line {translation.lines[english]}")
        translation.strings[english] = text
        translation.lines[english] = number
    if translation is None:
        raise fault(path, len(lines), "no language line")
    return translation


def whole_texts(formset, form_names):
    """The texts that every language must translate: each form's title, and every text with a
    letter in the named forms."""
    named = {form.name: form for form in formset.forms}
    unknown = [name for name in form_names if name not in named]
    if unknown:
        raise FormsError(formset.where, f"no form named {', '.join(unknown)}")
    texts = [form.title.value for form in formset.forms if form.title is not None]
    for name in form_names:
        for statement in walk(named[name].body):
            for text in (statement.prompt, statement.help, statement.value_text):
                if text is not None:
                    texts.append(text.value)
            texts.extend(option[0].value for option in statement.options)
    return [text for text in dict.fromkeys(texts) if any(c.isalpha() for c in text)]


def check(translation, english_texts, whole):
    known = set(english_texts)
    for english, number in translation.lines.items():
        if english not in known:
            raise fault(translation.path, number, f"{english!r} is no text of the form set")
        wanted, found = strings.conversions(english), strings.conversions(translation.strings[english])
        if found != wanted:
            raise fault(translation.path, number, f"the conversions {' '.join(found) or 'none'} differ from "
                                                  f"the English {' '.join(wanted) or 'none'}")
    for english in whole:
        if english not in translation.strings:
            raise fault(translation.path, 0, f"{english!r} has no translation")


def translated(compiled_strings, translation):
    """{id: text} of the language: each text translated where the file gives it."""
    texts = {string_id: translation.strings.get(text, text) for string_id, text in compiled_strings.items()}
    texts[strings.LANGUAGE_NAME_ID] = translation.display_name
    return texts
