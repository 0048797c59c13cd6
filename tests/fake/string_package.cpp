#include "tests/fake/string_package.h"

#include <string.h>

#include "platform/base/byte_reader.h"

namespace {
constexpr size_t kFixedHeader = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language);
constexpr UINT32 kLastId = 0xFFFF;

std::optional<std::u16string> ReadString(ByteReader& reader) {
  std::u16string text;
  for (;;) {
    const auto unit = reader.Read<CHAR16>();
    if (!unit) return std::nullopt;
    if (*unit == u'\0') return text;
    text += *unit;
  }
}

// Numbers `count` strings from `next` on; fails when ids would run out.
bool ReadStrings(ByteReader& reader, UINT32 count, UINT32& next, StringPackage& package) {
  for (UINT32 i = 0; i < count; ++i) {
    auto text = ReadString(reader);
    if (!text || next > kLastId) return false;
    package.strings[static_cast<EFI_STRING_ID>(next++)] = std::move(*text);
  }
  return true;
}

// An extended block counts its own header in its length.
bool SkipExtended(ByteReader& reader, UINT32 length, UINT32 headerSize) {
  return length >= headerSize && reader.Skip(length - headerSize);
}

bool ReadBlock(ByteReader& reader, UINT8 type, UINT32& next, StringPackage& package) {
  switch (type) {
    case EFI_HII_SIBT_STRING_UCS2:
      return ReadStrings(reader, 1, next, package);
    case EFI_HII_SIBT_STRING_UCS2_FONT:
      return reader.Skip(1) && ReadStrings(reader, 1, next, package);
    case EFI_HII_SIBT_STRINGS_UCS2: {
      const auto count = reader.Read<UINT16>();
      return count && ReadStrings(reader, *count, next, package);
    }
    case EFI_HII_SIBT_STRINGS_UCS2_FONT: {
      const auto count = reader.Skip(1) ? reader.Read<UINT16>() : std::nullopt;
      return count && ReadStrings(reader, *count, next, package);
    }
    case EFI_HII_SIBT_DUPLICATE: {
      const auto source = reader.Read<UINT16>();
      if (!source || next > kLastId) return false;
      const auto found = package.strings.find(*source);
      package.strings[static_cast<EFI_STRING_ID>(next++)] = found == package.strings.end() ? u"" : found->second;
      return true;
    }
    case EFI_HII_SIBT_SKIP1: {
      const auto count = reader.Read<UINT8>();
      next += count ? *count : 0;
      return count.has_value();
    }
    case EFI_HII_SIBT_SKIP2: {
      const auto count = reader.Read<UINT16>();
      next += count ? *count : 0;
      return count.has_value();
    }
    case EFI_HII_SIBT_EXT1: {
      const auto length = reader.Skip(1) ? reader.Read<UINT8>() : std::nullopt;
      return length && SkipExtended(reader, *length, 3);
    }
    case EFI_HII_SIBT_EXT2: {
      const auto length = reader.Skip(1) ? reader.Read<UINT16>() : std::nullopt;
      return length && SkipExtended(reader, *length, 4);
    }
    case EFI_HII_SIBT_EXT4: {
      const auto length = reader.Skip(1) ? reader.Read<UINT32>() : std::nullopt;
      return length && SkipExtended(reader, *length, 6);
    }
    default:
      // SCSU blocks and unknown types: nothing this database can number.
      return false;
  }
}

void Append(std::vector<UINT8>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const UINT8*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

template <typename T>
void AppendValue(std::vector<UINT8>& out, T value) {
  Append(out, &value, sizeof(value));
}

void AppendSkip(std::vector<UINT8>& out, UINT32 count) {
  while (count > 0) {
    const UINT32 step = count > 0xFFFF ? 0xFFFF : count;
    if (step <= 0xFF) {
      AppendValue<UINT8>(out, EFI_HII_SIBT_SKIP1);
      AppendValue<UINT8>(out, static_cast<UINT8>(step));
    } else {
      AppendValue<UINT8>(out, EFI_HII_SIBT_SKIP2);
      AppendValue<UINT16>(out, static_cast<UINT16>(step));
    }
    count -= step;
  }
}
}  // namespace

std::optional<StringPackage> ParseStringPackage(std::span<const UINT8> bytes) {
  ByteReader reader(bytes);
  const auto header = reader.Read<EFI_HII_PACKAGE_HEADER>();
  if (!header || header->Type() != EFI_HII_PACKAGE_STRINGS || header->Length() != bytes.size()) return std::nullopt;
  const auto headerSize = reader.Read<UINT32>();
  const auto stringInfoOffset = reader.Read<UINT32>();
  if (!headerSize || !stringInfoOffset || *headerSize <= kFixedHeader || *headerSize > bytes.size() ||
      *stringInfoOffset < *headerSize || *stringInfoOffset > bytes.size()) {
    return std::nullopt;
  }
  StringPackage package;
  for (CHAR16& unit : package.languageWindow) unit = *reader.Read<CHAR16>();
  package.languageName = *reader.Read<EFI_STRING_ID>();
  const auto language = reader.Take(*headerSize - kFixedHeader);
  const auto* end = static_cast<const UINT8*>(memchr(language->data(), 0, language->size()));
  if (end == nullptr) return std::nullopt;
  package.language.assign(reinterpret_cast<const char*>(language->data()), end - language->data());

  reader.Seek(*stringInfoOffset);
  UINT32 next = 1;
  for (;;) {
    const auto type = reader.Read<UINT8>();
    if (!type) return std::nullopt;
    if (*type == EFI_HII_SIBT_END) break;
    if (!ReadBlock(reader, *type, next, package) || next > kLastId + 1) return std::nullopt;
  }
  package.lastId = static_cast<EFI_STRING_ID>(next - 1);
  return package;
}

std::vector<UINT8> WriteStringPackage(const StringPackage& package) {
  std::vector<UINT8> out(kFixedHeader);
  Append(out, package.language.c_str(), package.language.size() + 1);
  const auto headerSize = static_cast<UINT32>(out.size());
  UINT32 next = 1;
  for (const auto& [id, text] : package.strings) {
    AppendSkip(out, id - next);
    AppendValue<UINT8>(out, EFI_HII_SIBT_STRING_UCS2);
    Append(out, text.c_str(), (text.size() + 1) * sizeof(CHAR16));
    next = id + 1u;
  }
  if (package.lastId >= next) AppendSkip(out, package.lastId + 1u - next);
  AppendValue<UINT8>(out, EFI_HII_SIBT_END);

  const EFI_HII_PACKAGE_HEADER header{static_cast<UINT32>(out.size()) | (UINT32{EFI_HII_PACKAGE_STRINGS} << 24)};
  memcpy(out.data(), &header, sizeof(header));
  memcpy(out.data() + offsetof(EFI_HII_STRING_PACKAGE_HDR, HdrSize), &headerSize, sizeof(headerSize));
  memcpy(out.data() + offsetof(EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset), &headerSize, sizeof(headerSize));
  memcpy(out.data() + offsetof(EFI_HII_STRING_PACKAGE_HDR, LanguageWindow), package.languageWindow.data(),
         sizeof(package.languageWindow));
  memcpy(out.data() + offsetof(EFI_HII_STRING_PACKAGE_HDR, LanguageName), &package.languageName,
         sizeof(package.languageName));
  return out;
}

std::vector<UINT8> WritePackageList(const EFI_GUID& guid, const std::vector<std::vector<UINT8>>& packages) {
  std::vector<UINT8> out(sizeof(EFI_HII_PACKAGE_LIST_HEADER));
  for (const auto& package : packages) Append(out, package.data(), package.size());
  AppendValue(out, EFI_HII_PACKAGE_HEADER{sizeof(EFI_HII_PACKAGE_HEADER) | (UINT32{EFI_HII_PACKAGE_END} << 24)});
  const EFI_HII_PACKAGE_LIST_HEADER header{guid, static_cast<UINT32>(out.size())};
  memcpy(out.data(), &header, sizeof(header));
  return out;
}
