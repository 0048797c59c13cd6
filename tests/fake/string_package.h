#pragma once
// String packages as the fake HII database keeps them: parsed into numbered strings, edited
// by NewString and SetString, and written back out on export. Tests build packages with the
// same writer.

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/uefi/hii_string_package.h"

struct StringPackage {
  std::string language;
  std::array<CHAR16, 16> languageWindow{};
  EFI_STRING_ID languageName = 0;
  std::map<EFI_STRING_ID, std::u16string> strings;
  // The highest id this package numbers, skipped ids included.
  EFI_STRING_ID lastId = 0;
};

// The whole package, header included; nothing when a block is unknown, runs past the end or
// the blocks never end.
std::optional<StringPackage> ParseStringPackage(std::span<const UINT8> package);
std::vector<UINT8> WriteStringPackage(const StringPackage& package);

// A package list of the given packages (each a whole package), with the end package added.
std::vector<UINT8> WritePackageList(const EFI_GUID& guid, const std::vector<std::vector<UINT8>>& packages);
