#include "tests/fake/hii_strings.h"

#include <string.h>
#include <strings.h>

#include <string>

namespace {
using Bound = BoundProtocol<EFI_HII_STRING_PROTOCOL, FakeHiiStrings>;

EFI_STATUS EFIAPI NewStringService(const EFI_HII_STRING_PROTOCOL* self, EFI_HII_HANDLE list, EFI_STRING_ID* id,
                                   const CHAR8* language, const CHAR16* languageName, EFI_CONST_STRING string,
                                   const EFI_FONT_INFO*) {
  return Bound::From(self).NewString(list, id, language, languageName, string);
}
EFI_STATUS EFIAPI GetStringService(const EFI_HII_STRING_PROTOCOL* self, const CHAR8* language, EFI_HII_HANDLE list,
                                   EFI_STRING_ID id, EFI_STRING string, UINTN* size, EFI_FONT_INFO** fontInfo) {
  return Bound::From(self).GetString(language, list, id, string, size, fontInfo);
}
EFI_STATUS EFIAPI SetStringService(const EFI_HII_STRING_PROTOCOL* self, EFI_HII_HANDLE list, EFI_STRING_ID id,
                                   const CHAR8* language, EFI_CONST_STRING string, const EFI_FONT_INFO*) {
  return Bound::From(self).SetString(list, id, language, string);
}
EFI_STATUS EFIAPI GetLanguagesService(const EFI_HII_STRING_PROTOCOL* self, EFI_HII_HANDLE list, CHAR8* languages,
                                      UINTN* size) {
  return Bound::From(self).GetLanguages(list, languages, size);
}
// This platform's string packages carry no secondary languages.
EFI_STATUS EFIAPI GetSecondaryLanguagesService(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE, const CHAR8*, CHAR8*,
                                               UINTN*) {
  return EFI_UNSUPPORTED;
}

StringPackage* PackageFor(FakeHiiDatabase::PackageList& list, const CHAR8* language) {
  for (auto& package : list.packages) {
    if (package.strings && strcasecmp(package.strings->language.c_str(), language) == 0) return &*package.strings;
  }
  return nullptr;
}

bool AnyHas(FakeHiiDatabase::PackageList& list, EFI_STRING_ID id) {
  for (auto& package : list.packages) {
    if (package.strings && package.strings->strings.contains(id)) return true;
  }
  return false;
}
}  // namespace

FakeHiiStrings::FakeHiiStrings(FakeHiiDatabase& database) : database_(database) {
  bound_.owner = this;
  auto& protocol = bound_.protocol;
  protocol.NewString = NewStringService;
  protocol.GetString = GetStringService;
  protocol.SetString = SetStringService;
  protocol.GetLanguages = GetLanguagesService;
  protocol.GetSecondaryLanguages = GetSecondaryLanguagesService;
}

// The new id is free in every language of the list; packages of other languages get the
// same text, so the id reads back in any of them.
EFI_STATUS FakeHiiStrings::NewString(EFI_HII_HANDLE handle, EFI_STRING_ID* id, const CHAR8* language,
                                     const CHAR16* languageName, const CHAR16* string) {
  if (id == nullptr || language == nullptr || string == nullptr) return EFI_INVALID_PARAMETER;
  FakeHiiDatabase::PackageList* list = database_.Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  UINT32 last = 0;
  for (const auto& package : list->packages) {
    if (package.strings) last = std::max<UINT32>(last, package.strings->lastId);
  }
  if (last >= 0xFFFF) return EFI_OUT_OF_RESOURCES;
  if (PackageFor(*list, language) == nullptr) {
    StringPackage created;
    created.language = language;
    if (languageName != nullptr) {
      created.languageName = static_cast<EFI_STRING_ID>(++last);
      created.strings[created.languageName] = languageName;
    }
    list->packages.push_back({EFI_HII_PACKAGE_STRINGS, {}, std::move(created)});
    if (last >= 0xFFFF) return EFI_OUT_OF_RESOURCES;
  }
  *id = static_cast<EFI_STRING_ID>(last + 1);
  for (auto& package : list->packages) {
    if (!package.strings) continue;
    package.strings->strings[*id] = string;
    package.strings->lastId = *id;
  }
  return EFI_SUCCESS;
}

EFI_STATUS FakeHiiStrings::GetString(const CHAR8* language, EFI_HII_HANDLE handle, EFI_STRING_ID id, CHAR16* string,
                                     UINTN* size, EFI_FONT_INFO** fontInfo) {
  if (language == nullptr || size == nullptr || (string == nullptr && *size != 0)) return EFI_INVALID_PARAMETER;
  FakeHiiDatabase::PackageList* list = database_.Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  // A string that exists, only not in this language, is told apart from one that does not.
  const StringPackage* package = PackageFor(*list, language);
  const auto found = package == nullptr ? decltype(package->strings.end()){} : package->strings.find(id);
  if (package == nullptr || found == package->strings.end()) {
    return AnyHas(*list, id) ? EFI_INVALID_LANGUAGE : EFI_NOT_FOUND;
  }
  const UINTN needed = (found->second.size() + 1) * sizeof(CHAR16);
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  memcpy(string, found->second.c_str(), needed);
  *size = needed;
  if (fontInfo != nullptr) *fontInfo = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS FakeHiiStrings::SetString(EFI_HII_HANDLE handle, EFI_STRING_ID id, const CHAR8* language,
                                     const CHAR16* string) {
  if (language == nullptr || string == nullptr) return EFI_INVALID_PARAMETER;
  FakeHiiDatabase::PackageList* list = database_.Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  StringPackage* package = PackageFor(*list, language);
  if (package == nullptr || id == 0 || id > package->lastId) return EFI_NOT_FOUND;
  package->strings[id] = string;
  return EFI_SUCCESS;
}

EFI_STATUS FakeHiiStrings::GetLanguages(EFI_HII_HANDLE handle, CHAR8* languages, UINTN* size) {
  if (size == nullptr || (languages == nullptr && *size != 0)) return EFI_INVALID_PARAMETER;
  FakeHiiDatabase::PackageList* list = database_.Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  std::string joined;
  for (const auto& package : list->packages) {
    if (!package.strings) continue;
    if (!joined.empty()) joined += ';';
    joined += package.strings->language;
  }
  const UINTN needed = joined.size() + 1;
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  memcpy(languages, joined.c_str(), needed);
  *size = needed;
  return EFI_SUCCESS;
}
