#pragma once
// The HII string protocol over the fake database's string packages.

#include "tests/fake/bound_protocol.h"
#include "tests/fake/hii_database.h"

class FakeHiiStrings {
 public:
  explicit FakeHiiStrings(FakeHiiDatabase& database);
  FakeHiiStrings(const FakeHiiStrings&) = delete;
  FakeHiiStrings& operator=(const FakeHiiStrings&) = delete;

  EFI_HII_STRING_PROTOCOL* Protocol() { return &bound_.protocol; }

  EFI_STATUS NewString(EFI_HII_HANDLE list, EFI_STRING_ID* id, const CHAR8* language, const CHAR16* languageName,
                       const CHAR16* string);
  EFI_STATUS GetString(const CHAR8* language, EFI_HII_HANDLE list, EFI_STRING_ID id, CHAR16* string, UINTN* size,
                       EFI_FONT_INFO** fontInfo);
  EFI_STATUS SetString(EFI_HII_HANDLE list, EFI_STRING_ID id, const CHAR8* language, const CHAR16* string);
  EFI_STATUS GetLanguages(EFI_HII_HANDLE list, CHAR8* languages, UINTN* size);

 private:
  BoundProtocol<EFI_HII_STRING_PROTOCOL, FakeHiiStrings> bound_;
  FakeHiiDatabase& database_;
};
