#!/usr/bin/python3
"""The forms compiler: from one form description (see description.py for the language) it
writes the HII package list (standard IFR forms and the strings), the C++ header and source
of the variables, the setup data blob and the two NVAR default images.

  formsc.py board/forms/board.forms --package board_forms.hii --header board_forms.h \\
      --source board_forms.cpp --setup-data setup_data.bin [--stub] \\
      --std-defaults StdDefaults.nvar --mfg-defaults MfgDefaults.nvar \\
      [--translation board/forms/de-DE.strings ... --whole main ...]

Each translation adds the string package of its language (see translations.py); --whole names
a form whose every text each translation must give.

Mistakes in the description are reported as FILE:LINE: message, and nothing is written.
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import guid  # noqa: E402
import setupdata  # noqa: E402
import strings  # noqa: E402
from forms import compiler, cpp, nvar, tables, translations  # noqa: E402
from forms.description import FormsError, read_description  # noqa: E402

DEFAULTS_VENDOR = "4599D26F-1A11-49B8-B91F-858745CFF824"
DEFAULT_LANGUAGES = ("en-US",)


def string_packages(compiled, languages, translation_files=(), whole=()):
    packages = [strings.string_package(language, compiled.strings) for language in languages]
    required = translations.whole_texts(compiled.formset, whole) if translation_files else []
    seen = set(languages)
    for path in translation_files:
        translation = translations.read_translation(path)
        if translation.code in seen:
            raise FormsError(str(path), f"{translation.code} is given twice")
        seen.add(translation.code)
        translations.check(translation, compiled.strings.values(), required)
        packages.append(strings.string_package(translation.code, translations.translated(compiled.strings,
                                                                                         translation)))
    return packages


def default_images(compiled):
    stored = [variable for variable in compiled.formset.variables.values() if variable.fields and variable.size]
    images = []
    for which in (0, 1):
        images.append(nvar.image([(variable.name, guid.parse(variable.guid), compiled.defaults[variable.name][which])
                                  for variable in stored]))
    return images


def build(description, languages=DEFAULT_LANGUAGES, title=3, version=4, stub=False, namespace="board_forms",
          header_name="board_forms.h", translation_files=(), whole=()):
    """Everything the compiler writes, by output name."""
    formset = read_description(description)
    compiled = compiler.compile_formset(formset)
    package_list = compiler.ifr.package_list(
        guid.parse(formset.guid),
        [compiled.forms_package] + string_packages(compiled, languages, translation_files, whole))
    std_image, mfg_image = default_images(compiled)
    return {
        "compiled": compiled,
        "package": package_list,
        "header": cpp.header_text(compiled, namespace, Path(description).name).encode(),
        "source": cpp.source_text(compiled, namespace, header_name, package_list, std_image, mfg_image).encode(),
        "setup_data": tables.build_setup_data(compiled, title, version, stub),
        "std_defaults": std_image,
        "mfg_defaults": mfg_image,
    }


def main(argv):
    parser = argparse.ArgumentParser(prog="formsc.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("description", type=Path)
    parser.add_argument("--package", type=Path, help="the HII package list to write")
    parser.add_argument("--header", type=Path, help="the C++ header to write")
    parser.add_argument("--source", type=Path, help="the C++ source to write")
    parser.add_argument("--setup-data", type=Path, help="the setup data blob to write")
    parser.add_argument("--stub", action="store_true",
                        help="setup data with empty start pages and no package length, so the engine parses the IFR")
    parser.add_argument("--std-defaults", type=Path, help='the "StdDefaults" image to write')
    parser.add_argument("--mfg-defaults", type=Path, help='the "MfgDefaults" image to write')
    parser.add_argument("--language", action="append", help="a language of the string packages (default en-US)")
    parser.add_argument("--translation", action="append", type=Path, default=[],
                        help="a CODE.strings file of translations, one more language each")
    parser.add_argument("--whole", action="append", default=[],
                        help="a form (by name) whose every text each translation must give")
    parser.add_argument("--title", type=int, default=3, help="the setup title's string id in the driver's strings")
    parser.add_argument("--version", type=int, default=4, help="the version line's string id in the driver's strings")
    parser.add_argument("--namespace", default="board_forms", help="C++ namespace of the generated code")
    args = parser.parse_args(argv)
    header_name = args.header.name if args.header else "board_forms.h"
    try:
        out = build(args.description, tuple(args.language or DEFAULT_LANGUAGES), args.title, args.version, args.stub,
                    args.namespace, header_name, args.translation, args.whole)
    except (FormsError, nvar.NvarError, setupdata.SetupDataError, strings.StringsError) as error:
        print(f"formsc.py: {error}", file=sys.stderr)
        return 1
    for option, key in (("package", "package"), ("header", "header"), ("source", "source"),
                        ("setup_data", "setup_data"), ("std_defaults", "std_defaults"),
                        ("mfg_defaults", "mfg_defaults")):
        path = getattr(args, option)
        if path is not None:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(out[key])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
