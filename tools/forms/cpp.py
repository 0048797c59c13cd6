"""The C++ side of a compiled form set: a header with the variables' structs (sizes and
offsets asserted), the form, varstore and question ids, and a source with the package list,
the default images and a table of the variables."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import guid  # noqa: E402
from forms import compiler, ifr  # noqa: E402
from forms.description import CHAR16  # noqa: E402

CPP_TYPES = {"u8": "UINT8", "u16": "UINT16", "u32": "UINT32", "u64": "UINT64", CHAR16: "CHAR16"}


def camel(name):
    return name[:1].upper() + name[1:]


def struct_name(variable):
    return camel(variable.name) + "Variable"


def guid_initializer(text):
    raw = guid.parse(text)
    data1 = int.from_bytes(raw[0:4], "little")
    data2 = int.from_bytes(raw[4:6], "little")
    data3 = int.from_bytes(raw[6:8], "little")
    tail = ", ".join(f"0x{byte:02X}" for byte in raw[8:])
    return f"{{0x{data1:08X}, 0x{data2:04X}, 0x{data3:04X}, {{{tail}}}}}"


def byte_array(name, data):
    rows = [", ".join(f"0x{byte:02X}" for byte in data[index:index + 16]) for index in range(0, len(data), 16)]
    body = ",\n    ".join(rows) if rows else "0"
    return f"alignas(8) const UINT8 {name}[] = {{\n    {body}}};\nconst UINTN {name}Size = {len(data)};\n"


def struct_text(variable):
    lines = ["#pragma pack(push, 1)", f"struct {struct_name(variable)} {{"]
    position, gap = 0, 0
    for declared in sorted(variable.fields.values(), key=lambda item: item.offset):
        if declared.offset > position:
            lines.append(f"  UINT8 reserved{gap}[{declared.offset - position}];")
            gap += 1
        suffix = f"[{declared.count}]" if declared.count > 1 or declared.type == CHAR16 else ""
        lines.append(f"  {CPP_TYPES[declared.type]} {declared.name}{suffix};")
        position = declared.offset + declared.width
    if variable.size > position:
        lines.append(f"  UINT8 reserved{gap}[{variable.size - position}];")
    lines += ["};", "#pragma pack(pop)", f"static_assert(sizeof({struct_name(variable)}) == {variable.size});"]
    for declared in variable.fields.values():
        lines.append(f"static_assert(offsetof({struct_name(variable)}, {declared.name}) == {declared.offset});")
    return lines


def header_text(compiled, namespace, source_name):
    formset = compiled.formset
    lines = ["#pragma once",
             f"// The board's form set, generated from {source_name}; edit that file, not this one.",
             "", "#include <stddef.h>", "", '#include "platform/uefi/types.h"', "", f"namespace {namespace} {{", "",
             f"inline constexpr EFI_GUID kFormSetGuid = {guid_initializer(formset.guid)};",
             "// The vendor GUID of the opcodes that hold a one-of's room for run-time options.",
             f"inline constexpr EFI_GUID kOptionRoomGuid = {guid_initializer(ifr.ROOM_GUID)};", ""]
    for form in formset.forms:
        lines.append(f"inline constexpr UINT16 kForm{camel(form.name)} = {form.form_id};")
    lines.append("")
    for (variable, field_name), question in sorted(compiled.question_ids.items(), key=lambda item: item[1]):
        lines.append(f"inline constexpr UINT16 kQuestion{camel(variable)}{camel(field_name)} = {question};")
    for statement in compiler.all_statements(formset):
        if statement.name:
            lines.append(f"inline constexpr UINT16 kQuestion{camel(statement.name)} = {statement.question_id};")
    lines.append("")
    for variable in formset.variables.values():
        lines.append(f"inline constexpr EFI_GUID k{camel(variable.name)}Guid = {guid_initializer(variable.guid)};")
        if variable.varstore_id:
            lines.append(f"inline constexpr UINT16 k{camel(variable.name)}VarStoreId = {variable.varstore_id};")
    lines.append("")
    for variable in formset.variables.values():
        if variable.fields and variable.size:
            lines += struct_text(variable) + [""]
    lines += ["// One variable of the form set: where it is stored and its two default values.",
              "struct VariableInfo {",
              "  const CHAR16* name;",
              "  EFI_GUID guid;",
              "  UINT16 varStoreId;",
              "  UINT32 attributes;",
              "  UINT16 size;",
              "  // Reached through the board's configuration access; the others are plain EFI variables.",
              "  bool configAccess;",
              "  const UINT8* standardDefaults;",
              "  const UINT8* manufacturingDefaults;",
              "};", "",
              "// A question's place: the variable (index into kVariables) and its bytes there.",
              "struct QuestionInfo {",
              "  UINT16 id;",
              "  UINT16 variable;",
              "  UINT16 offset;",
              "  UINT16 width;",
              "};", "",
              "extern const VariableInfo kVariables[];",
              "extern const UINTN kVariableCount;",
              "extern const QuestionInfo kQuestions[];",
              "extern const UINTN kQuestionCount;",
              "// The HII package list: the forms and the strings of every language.",
              "extern const UINT8 kPackageList[];",
              "extern const UINTN kPackageListSize;",
              '// The "StdDefaults" and "MfgDefaults" variable-store images.',
              "extern const UINT8 kStdDefaultsImage[];",
              "extern const UINTN kStdDefaultsImageSize;",
              "extern const UINT8 kMfgDefaultsImage[];",
              "extern const UINTN kMfgDefaultsImageSize;", "",
              f"}}  // namespace {namespace}", ""]
    return "\n".join(lines)


def source_text(compiled, namespace, header_name, package_list, std_image, mfg_image):
    formset = compiled.formset
    lines = [f'#include "{header_name}"', "", f"namespace {namespace} {{", ""]
    # A store that only setup's caches keep (internal) is not the board's to answer or to write.
    stored = [v for v in formset.variables.values() if v.fields and v.size and "internal" not in v.flags]
    for variable in stored:
        standard, manufacturing = compiled.defaults[variable.name]
        lines.append(byte_array(f"k{camel(variable.name)}Standard", standard))
        lines.append(byte_array(f"k{camel(variable.name)}Manufacturing", manufacturing))
    lines.append("const VariableInfo kVariables[] = {")
    for variable in stored:
        config_access = "false" if variable.flags & {"efi", "internal"} else "true"
        lines.append(f'    {{u"{variable.name}", {guid_initializer(variable.guid)}, {variable.varstore_id}, '
                     f"{variable.attributes}, {variable.size}, {config_access}, k{camel(variable.name)}Standard, "
                     f"k{camel(variable.name)}Manufacturing}},")
    lines += ["};", f"const UINTN kVariableCount = {len(stored)};", ""]
    index_of = {variable.name: index for index, variable in enumerate(stored)}
    lines.append("const QuestionInfo kQuestions[] = {")
    # A question over a list that the firmware keeps (no store of the board's) is not the board's to answer.
    questions = sorted(((key, question) for key, question in compiled.question_ids.items() if key[0] in index_of),
                       key=lambda item: item[1])
    for (variable, field_name), question in questions:
        declared = formset.variables[variable].fields[field_name]
        lines.append(f"    {{{question}, {index_of[variable]}, {declared.offset}, {declared.width}}},")
    if not questions:
        lines.append("    {0, 0, 0, 0},")
    lines += ["};", f"const UINTN kQuestionCount = {len(questions)};", ""]
    lines.append(byte_array("kPackageList", package_list))
    lines.append(byte_array("kStdDefaultsImage", std_image))
    lines.append(byte_array("kMfgDefaultsImage", mfg_image))
    lines += [f"}}  // namespace {namespace}", ""]
    text = "\n".join(lines)
    # The unused-array size constants of the per-variable defaults are not wanted.
    return re.sub(r"const UINTN k\w+(Standard|Manufacturing)Size = \d+;\n", "", text)
