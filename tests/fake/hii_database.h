#pragma once
// The HII database: package lists by handle, their string packages parsed (so that the
// string protocol can read and edit them) and every other package kept as opaque bytes.

#include <map>
#include <optional>
#include <vector>

#include "platform/uefi/hii_string_package.h"
#include "tests/fake/bound_protocol.h"
#include "tests/fake/string_package.h"
#include "tests/fake/tokens.h"

class FakeHiiDatabase {
 public:
  struct Package {
    UINT8 type;
    std::vector<UINT8> bytes;              // as given; unused for string packages
    std::optional<StringPackage> strings;  // string packages only
  };
  struct PackageList {
    EFI_GUID guid;
    EFI_HANDLE driver;
    std::vector<Package> packages;
    UINT64 order;
  };

  FakeHiiDatabase();
  FakeHiiDatabase(const FakeHiiDatabase&) = delete;
  FakeHiiDatabase& operator=(const FakeHiiDatabase&) = delete;

  EFI_HII_DATABASE_PROTOCOL* Protocol() { return &bound_.protocol; }

  EFI_STATUS NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER* list, EFI_HANDLE driver, EFI_HII_HANDLE* handle);
  EFI_STATUS RemovePackageList(EFI_HII_HANDLE handle);
  EFI_STATUS UpdatePackageList(EFI_HII_HANDLE handle, const EFI_HII_PACKAGE_LIST_HEADER* list);
  EFI_STATUS ListPackageLists(UINT8 type, const EFI_GUID* guid, UINTN* length, EFI_HII_HANDLE* handles) const;
  EFI_STATUS ExportPackageLists(EFI_HII_HANDLE handle, UINTN* size, EFI_HII_PACKAGE_LIST_HEADER* buffer) const;
  EFI_STATUS GetPackageListHandle(EFI_HII_HANDLE handle, EFI_HANDLE* driver) const;

  // For the string protocol and the test.
  PackageList* Find(EFI_HII_HANDLE handle);
  std::vector<EFI_HII_HANDLE> Handles() const;
  // The bytes of a list as ExportPackageLists writes them.
  std::vector<UINT8> Export(const PackageList& list) const;

 private:
  // The packages of a list, parsed; nothing when the list is malformed.
  static std::optional<std::vector<Package>> ParsePackages(const EFI_HII_PACKAGE_LIST_HEADER* list);

  BoundProtocol<EFI_HII_DATABASE_PROTOCOL, FakeHiiDatabase> bound_;
  TokenSource tokens_{kHiiHandleTokens};
  std::map<EFI_HII_HANDLE, PackageList> lists_;
  UINT64 order_ = 0;
};
