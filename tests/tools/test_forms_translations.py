"""The forms compiler's translations: each file adds a language whose texts are translated
where given and English elsewhere, the forms that must be whole are, and mistakes are refused
with their file and line. The board's own translations pass the same checks."""

import pytest

import guid
import strings
from conftest import ROOT
from forms import compiler, formsc
from forms.description import FormsError, parse_description, read_description
from test_strings import read_package_list

FORM_SET = "7B59104A-C00D-4158-87FF-F04D6396A915"
SETUP_GUID = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"
DESCRIPTION = f"""formset {FORM_SET} "T"
end
variable V {SETUP_GUID} id 1 size 2
  u8 a = 1
  u8 b = 1
end
form 1 main "Main"
  checkbox V.a "Fast Boot" help "Skip checks."
end
form 2 extra "Extra"
  checkbox V.b "Option #%d" help "Rarely used."
end
"""
GERMAN = """language de-DE "Deutsch"
"Main" = "Hauptmenü"
"Extra" = "Extras"
"Fast Boot" = "Schnellstart"
"Skip checks." = "Prüfungen überspringen."
"Option #%d" = "Option Nr. %d"
"""


def languages_of(packages):
    return read_package_list(strings.package_list(guid.parse(strings.DEFAULT_PACKAGE_LIST_GUID), packages))[0]


def compiled_with(tmp_path, translation):
    path = tmp_path / "de-DE.strings"
    path.write_text(translation, encoding="utf-8")
    compiled = compiler.compile_formset(parse_description("t.forms", DESCRIPTION))
    return compiled, formsc.string_packages(compiled, ("en-US",), [path], ["main"])


def test_a_translation_adds_its_language_and_leaves_the_rest_english(tmp_path):
    compiled, packages = compiled_with(tmp_path, GERMAN)
    languages = languages_of(packages)
    assert list(languages) == ["en-US", "de-DE"]
    english, german = languages["en-US"][1], languages["de-DE"][1]
    assert set(english) == set(german)
    by_english = {english[i]: german[i] for i in english}
    assert by_english["Main"] == "Hauptmenü" and by_english["Option #%d"] == "Option Nr. %d"
    assert by_english["English"] == "Deutsch", "string 1 is the language's own name"
    # Outside the whole forms a text may stay English.
    assert by_english["Rarely used."] == "Rarely used."


@pytest.mark.parametrize("translation, where, message", [
    (GERMAN.replace('"Fast Boot" = "Schnellstart"\n', ""), "de-DE.strings:", "'Fast Boot' has no translation"),
    (GERMAN.replace('"Extra" = "Extras"\n', ""), "de-DE.strings:", "'Extra' has no translation"),
    (GERMAN + '"Gone" = "Weg"\n', "de-DE.strings:7", "'Gone' is no text of the form set"),
    (GERMAN.replace("Nr. %d", "Nr. %x"), "de-DE.strings:6", "the conversions %x differ from the English %d"),
    (GERMAN + '"Main" = "Start"\n', "de-DE.strings:7", "'Main' is already translated on line 2"),
    (GERMAN + '"Main" "Start"\n', "de-DE.strings:7", 'expected `"English" = "translation"`'),
    (GERMAN.replace("de-DE", "fr-FR", 1), "de-DE.strings:1", "declares fr-FR but is named de-DE.strings"),
    (GERMAN.replace('"Schnellstart"', '"Schnell'), "de-DE.strings:4", "no closing quote"),
])
def test_mistakes_are_refused_at_their_line(tmp_path, translation, where, message):
    with pytest.raises(FormsError) as error:
        compiled_with(tmp_path, translation)
    assert str(error.value).startswith(str(tmp_path / where)) and message in str(error.value), str(error.value)


def test_the_boards_translations_are_whole_for_its_tabs_and_its_main_boot_and_exit_pages():
    files = sorted((ROOT / "board/forms/strings").glob("*.strings"))
    assert [path.stem for path in files] == sorted(
        path.stem for path in (ROOT / "resources/strings").glob("*.strings") if path.stem != "en-US")
    compiled = compiler.compile_formset(read_description(ROOT / "board/forms/board.forms"))
    languages = languages_of(formsc.string_packages(compiled, ("en-US",), files, ["main", "boot", "exit"]))
    english = languages["en-US"][1]
    tab = next(i for i, text in english.items() if text == "Exit")
    for code, (_, texts) in languages.items():
        assert code == "en-US" or texts[tab] != "Exit", f"{code} shows the Exit tab in English"
