"""The string compiler: the package list decoded by a reader of our own, the shipped strings'
pinned ids, and the faults an author makes, each reported at its file and line."""

import shutil
import struct
import subprocess

import pytest

import guid
import probe
import strings
from conftest import ROOT


def read_package_list(data):
    """Decodes a package list as the HII database would: {language: (name id, {id: text})} in
    package order, plus the block types seen, so tests can tell skips from strings."""
    assert guid.format(data[:16]) == strings.DEFAULT_PACKAGE_LIST_GUID
    assert struct.unpack_from("<I", data, 16)[0] == len(data)
    languages, blocks_seen, position = {}, set(), 20
    while True:
        word = struct.unpack_from("<I", data, position)[0]
        length, kind = word & 0xFFFFFF, word >> 24
        package = data[position:position + length]
        position += length
        if kind == 0xDF:
            assert length == 4 and position == len(data)
            return languages, blocks_seen
        assert kind == 0x04
        header_size, info_offset = struct.unpack_from("<II", package, 4)
        assert package[12:44] == bytes(32)
        name_id = struct.unpack_from("<H", package, 44)[0]
        code = package[46:package.index(b"\0", 46)].decode("ascii")
        assert header_size == info_offset == 46 + len(code) + 1
        texts, string_id, offset = {}, 1, info_offset
        while package[offset] != 0x00:
            block = package[offset]
            blocks_seen.add(block)
            if block == 0x14:
                end = offset + 1
                while package[end:end + 2] != b"\0\0":
                    end += 2
                texts[string_id] = package[offset + 1:end].decode("utf-16-le")
                string_id, offset = string_id + 1, end + 2
            elif block == 0x22:
                string_id, offset = string_id + package[offset + 1], offset + 2
            elif block == 0x21:
                string_id, offset = string_id + struct.unpack_from("<H", package, offset + 1)[0], offset + 3
            else:
                raise AssertionError(f"unexpected block 0x{block:02X}")
        assert offset + 1 == length, "SIBT_END ends the package"
        languages[code] = (name_id, texts)


def write(path, text):
    path.write_text(text, encoding="utf-8")
    return path


@pytest.fixture
def sources(tmp_path):
    ids = write(tmp_path / "ids.txt", "# pinned\n1 LanguageName\n2 Title\n5 Yes\n6 No\n300 Far\n")
    english = write(tmp_path / "en-US.strings", 'language en-US "English"\n\nTitle = "Setup"\nYes = "Yes"\n'
                    'No = "No"\nFar = "far away"\n')
    german = write(tmp_path / "de-DE.strings", '# Deutsch\nlanguage de-DE "Deutsch"\nYes = "Ja"\n'
                   'Title = "Einrichtung"\nNo = "Nein"\nFar = "weit weg"\n')
    return ids, english, german


def test_every_language_holds_each_string_on_its_pinned_id(tmp_path, sources, tool):
    ids, english, german = sources
    # German first on the command line: English still comes first, as the fallback.
    result = tool("strings.py", "--ids", ids, "--header", tmp_path / "out/ids.h", "--package", tmp_path / "out/p.bin",
                  german, english)
    assert result.returncode == 0 and result.stdout == result.stderr == "", result.stderr
    languages, blocks = read_package_list((tmp_path / "out/p.bin").read_bytes())
    assert list(languages) == ["en-US", "de-DE"]
    assert languages["en-US"] == (1, {1: "English", 2: "Setup", 5: "Yes", 6: "No", 300: "far away"})
    assert languages["de-DE"] == (1, {1: "Deutsch", 2: "Einrichtung", 5: "Ja", 6: "Nein", 300: "weit weg"})
    assert blocks == {0x14, 0x22, 0x21}, "a short gap takes SKIP1, one over 255 ids SKIP2"
    header = (tmp_path / "out/ids.h").read_text()
    assert "inline constexpr EFI_STRING_ID Far = 300;" in header and "inline constexpr EFI_STRING_ID Yes = 5;" in header


@pytest.mark.parametrize("literal, text", [
    (r'"plain"', "plain"),
    (r'""', ""),
    (r'"tab\there, line\nbreak, \"quoted\", back\\slash"', 'tab\there, line\nbreak, "quoted", back\\slash'),
    (r'"\u00E9t\u00E9 \u2191\u2193"', "été ↑↓"),
    ('"Grüße, 设置, 설정"', "Grüße, 设置, 설정"),
    ('"first, "\n    "second"', "first, second"),
    ('"# not a comment"  ', "# not a comment"),
])
def test_literals(tmp_path, literal, text):
    ids = write(tmp_path / "ids.txt", "1 LanguageName\n2 Line\n")
    english = write(tmp_path / "en-US.strings", f'language en-US "English"\nLine = {literal}\n')
    _, package = strings.compile_strings(ids, [english])
    assert read_package_list(package)[0]["en-US"][1][2] == text


IDS = "1 LanguageName\n2 Title\n3 Yes\n"
ENGLISH = 'language en-US "English"\nTitle = "Setup"\nYes = "Yes"\n'


@pytest.mark.parametrize("ids, english, where, message", [
    (IDS, ENGLISH + 'Nope = "x"\n', "en-US.strings:4", "unknown name Nope"),
    (IDS, ENGLISH + 'Yes = "again"\n', "en-US.strings:4", "Yes is already defined on line 3"),
    (IDS, ENGLISH + 'LanguageName = "x"\n', "en-US.strings:4", "LanguageName comes from the language line"),
    (IDS, ENGLISH.replace('"Setup"', r'"Set\qup"'), "en-US.strings:2", r"unknown escape \q"),
    (IDS, ENGLISH.replace('"Setup"', r'"Set\u12"'), "en-US.strings:2", r"\u takes four hex digits"),
    (IDS, ENGLISH.replace('"Setup"', r'"nul\u0000"'), "en-US.strings:2", "not a character a UCS-2 string holds"),
    (IDS, ENGLISH.replace('"Setup"', '"\U0001F600"'), "en-US.strings:2", "outside UCS-2"),
    (IDS, ENGLISH.replace('"Setup"', '"Setup'), "en-US.strings:2", "no closing quote"),
    (IDS, ENGLISH.replace('"Setup"', '"Setup" x'), "en-US.strings:2", "unexpected text after the string"),
    (IDS, ENGLISH.replace('"Setup"', '"a\tb"'), "en-US.strings:2", "control character U+0009"),
    (IDS, ENGLISH + "Title\n", "en-US.strings:4", 'expected `NAME = "text"`'),
    (IDS, '  "stray"\n' + ENGLISH, "en-US.strings:1", "the first line must be"),
    (IDS, ENGLISH.replace("en-US", "fr-FR", 1), "en-US.strings:1", "declares fr-FR but is named en-US.strings"),
    (IDS, ENGLISH.replace('Yes = "Yes"\n', ""), "ids.txt:3", "Yes has no text in en-US.strings"),
    (IDS + "3 Again\n", ENGLISH, "ids.txt:4", "id 3 already belongs to Yes"),
    (IDS + "4 Yes\n", ENGLISH, "ids.txt:4", "Yes already has id 3"),
    (IDS + "70000 Big\n", ENGLISH, "ids.txt:4", "outside 1..65535"),
    (IDS + "4 two words\n", ENGLISH, "ids.txt:4", "expected `ID NAME`"),
    (IDS.replace("1 LanguageName", "7 LanguageName"), ENGLISH, "ids.txt:1", "LanguageName must have id 1"),
])
def test_faults_name_their_file_and_line(tmp_path, tool, ids, english, where, message):
    write(tmp_path / "ids.txt", ids)
    write(tmp_path / "en-US.strings", english)
    result = tool("strings.py", "--ids", tmp_path / "ids.txt", "--header", tmp_path / "ids.h",
                  "--package", tmp_path / "p.bin", tmp_path / "en-US.strings")
    assert result.returncode == 1
    assert result.stderr.startswith(f"strings.py: {tmp_path / where}: ") and message in result.stderr
    assert not (tmp_path / "p.bin").exists() and not (tmp_path / "ids.h").exists()


TRANSLATED_IDS = "1 LanguageName\n2 Title\n3 Count\n4 Where\n"
TRANSLATED_ENGLISH = ('language en-US "English"\nTitle = "Setup %s"\nCount = "%d of %ld, 100%% done"\n'
                      'Where = "Port %02x"\n')
GERMAN = 'language de-DE "Deutsch"\nTitle = "Einrichtung %s"\nCount = "%d von %ld, 100%% fertig"\nWhere = "Port %02x"\n'


@pytest.mark.parametrize("german, where, message", [
    (GERMAN.replace('Where = "Port %02x"\n', ""), "de-DE.strings", "Where has no text (see en-US.strings:4)"),
    (GERMAN.replace("Einrichtung %s", "Einrichtung"), "de-DE.strings:2", "Title has the conversions none, but"),
    (GERMAN.replace("%d von %ld", "%ld von %d"), "de-DE.strings:3", "the conversions %ld %d, but en-US.strings has %d %ld"),
    (GERMAN.replace("%d von %ld", "%d von %d"), "de-DE.strings:3", "the conversions %d %d, but"),
    (GERMAN.replace("100%% fertig", "100%s fertig"), "de-DE.strings:3", "the conversions %d %ld %s, but"),
    (GERMAN.replace("Port %02x", "Port %x"), "de-DE.strings:4", "the conversions %x, but en-US.strings has %02x"),
    (GERMAN.replace("Einrichtung %s", "Einrichtung %s %s"), "de-DE.strings:2", "the conversions %s %s, but"),
])
def test_a_translation_holds_every_string_with_the_same_conversions(tmp_path, tool, german, where, message):
    write(tmp_path / "ids.txt", TRANSLATED_IDS)
    write(tmp_path / "en-US.strings", TRANSLATED_ENGLISH)
    write(tmp_path / "de-DE.strings", german)
    result = tool("strings.py", "--ids", tmp_path / "ids.txt", "--header", tmp_path / "ids.h",
                  "--package", tmp_path / "p.bin", tmp_path / "en-US.strings", tmp_path / "de-DE.strings")
    assert result.returncode == 1
    assert result.stderr.startswith(f"strings.py: {tmp_path / where}: ") and message in result.stderr, result.stderr
    assert not (tmp_path / "p.bin").exists()
    write(tmp_path / "de-DE.strings", GERMAN)
    assert tool("strings.py", "--ids", tmp_path / "ids.txt", "--header", tmp_path / "ids.h", "--package",
                tmp_path / "p.bin", tmp_path / "en-US.strings", tmp_path / "de-DE.strings").returncode == 0


def test_languages_are_each_given_once_and_include_the_fallback(tmp_path, sources):
    ids, english, german = sources
    (tmp_path / "other").mkdir()
    twin = write(tmp_path / "other" / "de-DE.strings", german.read_text())
    with pytest.raises(strings.StringsError, match="de-DE is also defined in"):
        strings.compile_strings(ids, [english, german, twin])
    with pytest.raises(strings.StringsError, match="the fallback language en-US is missing"):
        strings.compile_strings(ids, [german])


def test_shipped_strings_keep_the_ids_the_engine_relies_on(tmp_path, tool):
    folder = ROOT / "resources" / "strings"
    result = tool("strings.py", "--ids", folder / "ids.txt", "--header", tmp_path / "string_ids.h",
                  "--package", tmp_path / "setup_hii.bin", *sorted(folder.glob("*.strings")))
    assert result.returncode == 0, result.stderr
    languages, _ = read_package_list((tmp_path / "setup_hii.bin").read_bytes())
    assert list(languages) == ["en-US", "de-DE", "es-ES", "fr-FR", "ja-JP", "ko-KR", "ru-RU", "zh-Hans", "zh-Hant"]
    texts = languages["en-US"][1]
    assert {key: texts[key] for key in (1, 3, 4, 5, 6)} == {
        1: "English", 3: "UEFI BIOS Setup Utility", 4: "Version %x.%02x.%04x (%04x)", 5: "Enabled", 6: "Disabled"}
    for code, (_, texts) in languages.items():
        assert set(texts) == set(languages["en-US"][1]), f"{code} misses ids"
    if shutil.which("clang++-16"):
        probe = tmp_path / "probe.cpp"
        probe.write_text('#include "string_ids.h"\nstatic_assert(Str::Enabled == 5 && Str::Disabled == 6);\n'
                         "static_assert(Str::SetupTitle == 3 && Str::VersionLine == 4);\n")
        subprocess.run(["clang++-16", "-std=c++20", "-fsyntax-only", "-Wall", "-Werror", f"-I{ROOT}", f"-I{tmp_path}",
                        str(probe)], check=True, timeout=60)


@pytest.mark.skipif(bool(probe.missing()), reason=f"missing: {' '.join(probe.missing())}")
def test_firmware_reads_every_string_back_in_each_language(tmp_path, sources):
    ids, english, german = sources
    _, package = strings.compile_strings(ids, [english, german])
    probe.embed(tmp_path / "package.inc", "kPackageList", package)
    probe.compile_efi(probe.SOURCES / "hii.c", tmp_path / "hii.efi", "efi_application", ["-DLAST_ID=301"],
                      include=tmp_path)
    lines = probe.run(tmp_path / "hii.efi", tmp_path, ("hii:",))
    assert lines[:3] == ["hii: started", "hii: register 0000000000000000", "hii: languages en-US;de-DE"]
    languages, _ = read_package_list(package)
    seen = {}
    for line in lines[3:]:
        _, code, number, kind, value = line.split(" ")
        seen[code, int(number, 16)] = bytes.fromhex(value).decode("utf-16-be") if kind == "text" else None
    expected = {(code, string_id): texts.get(string_id)
                for code, (_, texts) in languages.items() for string_id in range(1, 302)}
    assert seen == expected, "skipped ids read as absent, every other id as its text"
