#include "tests/fake/hii_database.h"

#include <string.h>

#include <algorithm>

#include "platform/base/byte_reader.h"

namespace {
using Bound = BoundProtocol<EFI_HII_DATABASE_PROTOCOL, FakeHiiDatabase>;

EFI_STATUS EFIAPI NewPackageListService(const EFI_HII_DATABASE_PROTOCOL* self, const EFI_HII_PACKAGE_LIST_HEADER* list,
                                        EFI_HANDLE driver, EFI_HII_HANDLE* handle) {
  return Bound::From(self).NewPackageList(list, driver, handle);
}
EFI_STATUS EFIAPI RemovePackageListService(const EFI_HII_DATABASE_PROTOCOL* self, EFI_HII_HANDLE handle) {
  return Bound::From(self).RemovePackageList(handle);
}
EFI_STATUS EFIAPI UpdatePackageListService(const EFI_HII_DATABASE_PROTOCOL* self, EFI_HII_HANDLE handle,
                                           const EFI_HII_PACKAGE_LIST_HEADER* list) {
  return Bound::From(self).UpdatePackageList(handle, list);
}
EFI_STATUS EFIAPI ListPackageListsService(const EFI_HII_DATABASE_PROTOCOL* self, UINT8 type, const EFI_GUID* guid,
                                          UINTN* length, EFI_HII_HANDLE* handles) {
  return Bound::From(self).ListPackageLists(type, guid, length, handles);
}
EFI_STATUS EFIAPI ExportPackageListsService(const EFI_HII_DATABASE_PROTOCOL* self, EFI_HII_HANDLE handle, UINTN* size,
                                            EFI_HII_PACKAGE_LIST_HEADER* buffer) {
  return Bound::From(self).ExportPackageLists(handle, size, buffer);
}
EFI_STATUS EFIAPI GetPackageListHandleService(const EFI_HII_DATABASE_PROTOCOL* self, EFI_HII_HANDLE handle,
                                              EFI_HANDLE* driver) {
  return Bound::From(self).GetPackageListHandle(handle, driver);
}

bool HasPackage(const FakeHiiDatabase::PackageList& list, UINT8 type, const EFI_GUID* guid) {
  for (const auto& package : list.packages) {
    if (package.type != type) continue;
    if (type != EFI_HII_PACKAGE_TYPE_GUID) return true;
    EFI_GUID packageGuid;
    if (package.bytes.size() >= sizeof(EFI_HII_PACKAGE_HEADER) + sizeof(EFI_GUID)) {
      memcpy(&packageGuid, package.bytes.data() + sizeof(EFI_HII_PACKAGE_HEADER), sizeof(packageGuid));
      if (packageGuid == *guid) return true;
    }
  }
  return false;
}
}  // namespace

FakeHiiDatabase::FakeHiiDatabase() {
  bound_.owner = this;
  auto& protocol = bound_.protocol;
  protocol.NewPackageList = NewPackageListService;
  protocol.RemovePackageList = RemovePackageListService;
  protocol.UpdatePackageList = UpdatePackageListService;
  protocol.ListPackageLists = ListPackageListsService;
  protocol.ExportPackageLists = ExportPackageListsService;
  protocol.GetPackageListHandle = GetPackageListHandleService;
}

std::optional<std::vector<FakeHiiDatabase::Package>> FakeHiiDatabase::ParsePackages(
    const EFI_HII_PACKAGE_LIST_HEADER* list) {
  EFI_HII_PACKAGE_LIST_HEADER header;
  memcpy(&header, list, sizeof(header));
  if (header.PackageLength < sizeof(header)) return std::nullopt;
  ByteReader reader(list, header.PackageLength);
  reader.Skip(sizeof(header));
  std::vector<Package> packages;
  for (;;) {
    const auto packageHeader = reader.Peek<EFI_HII_PACKAGE_HEADER>();
    if (!packageHeader || packageHeader->Length() < sizeof(EFI_HII_PACKAGE_HEADER)) return std::nullopt;
    const auto bytes = reader.Take(packageHeader->Length());
    if (!bytes) return std::nullopt;
    if (packageHeader->Type() == EFI_HII_PACKAGE_END) return packages;
    Package package{packageHeader->Type(), {}, std::nullopt};
    if (package.type == EFI_HII_PACKAGE_STRINGS) {
      package.strings = ParseStringPackage(*bytes);
      if (!package.strings) return std::nullopt;
    } else {
      package.bytes.assign(bytes->begin(), bytes->end());
    }
    packages.push_back(std::move(package));
  }
}

EFI_STATUS FakeHiiDatabase::NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER* list, EFI_HANDLE driver,
                                           EFI_HII_HANDLE* handle) {
  if (list == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  auto packages = ParsePackages(list);
  if (!packages) return EFI_INVALID_PARAMETER;
  *handle = tokens_.Next();
  lists_[*handle] = PackageList{list->PackageListGuid, driver, std::move(*packages), ++order_};
  return EFI_SUCCESS;
}

EFI_STATUS FakeHiiDatabase::RemovePackageList(EFI_HII_HANDLE handle) {
  return lists_.erase(handle) == 0 ? EFI_NOT_FOUND : EFI_SUCCESS;
}

// Packages of each type the new list carries replace those of that type in the old one.
EFI_STATUS FakeHiiDatabase::UpdatePackageList(EFI_HII_HANDLE handle, const EFI_HII_PACKAGE_LIST_HEADER* list) {
  if (list == nullptr) return EFI_INVALID_PARAMETER;
  PackageList* existing = Find(handle);
  if (existing == nullptr) return EFI_NOT_FOUND;
  auto packages = ParsePackages(list);
  if (!packages) return EFI_INVALID_PARAMETER;
  for (const Package& package : *packages) {
    std::erase_if(existing->packages, [&](const Package& old) { return old.type == package.type; });
  }
  for (Package& package : *packages) existing->packages.push_back(std::move(package));
  return EFI_SUCCESS;
}

EFI_STATUS FakeHiiDatabase::ListPackageLists(UINT8 type, const EFI_GUID* guid, UINTN* length,
                                             EFI_HII_HANDLE* handles) const {
  if (length == nullptr) return EFI_INVALID_PARAMETER;
  if ((type == EFI_HII_PACKAGE_TYPE_GUID) != (guid != nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HII_HANDLE> found;
  for (EFI_HII_HANDLE handle : Handles()) {
    if (type == EFI_HII_PACKAGE_TYPE_ALL || HasPackage(lists_.at(handle), type, guid)) found.push_back(handle);
  }
  if (found.empty()) return EFI_NOT_FOUND;
  const UINTN needed = found.size() * sizeof(EFI_HII_HANDLE);
  if (*length < needed) {
    *length = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (handles == nullptr) return EFI_INVALID_PARAMETER;
  memcpy(handles, found.data(), needed);
  *length = needed;
  return EFI_SUCCESS;
}

std::vector<UINT8> FakeHiiDatabase::Export(const PackageList& list) const {
  std::vector<std::vector<UINT8>> packages;
  for (const Package& package : list.packages) {
    packages.push_back(package.strings ? WriteStringPackage(*package.strings) : package.bytes);
  }
  return WritePackageList(list.guid, packages);
}

EFI_STATUS FakeHiiDatabase::ExportPackageLists(EFI_HII_HANDLE handle, UINTN* size,
                                               EFI_HII_PACKAGE_LIST_HEADER* buffer) const {
  if (size == nullptr || (buffer == nullptr && *size != 0)) return EFI_INVALID_PARAMETER;
  std::vector<UINT8> bytes;
  if (handle != nullptr) {
    const auto found = lists_.find(handle);
    if (found == lists_.end()) return EFI_NOT_FOUND;
    bytes = Export(found->second);
  } else {
    for (EFI_HII_HANDLE each : Handles()) {
      const auto one = Export(lists_.at(each));
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
  }
  if (*size < bytes.size()) {
    *size = bytes.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if (!bytes.empty()) memcpy(buffer, bytes.data(), bytes.size());
  *size = bytes.size();
  return EFI_SUCCESS;
}

EFI_STATUS FakeHiiDatabase::GetPackageListHandle(EFI_HII_HANDLE handle, EFI_HANDLE* driver) const {
  if (driver == nullptr) return EFI_INVALID_PARAMETER;
  const auto found = lists_.find(handle);
  if (found == lists_.end()) return EFI_INVALID_PARAMETER;
  *driver = found->second.driver;
  return EFI_SUCCESS;
}

FakeHiiDatabase::PackageList* FakeHiiDatabase::Find(EFI_HII_HANDLE handle) {
  const auto found = lists_.find(handle);
  return found == lists_.end() ? nullptr : &found->second;
}

std::vector<EFI_HII_HANDLE> FakeHiiDatabase::Handles() const {
  std::vector<std::pair<UINT64, EFI_HII_HANDLE>> ordered;
  for (const auto& [handle, list] : lists_) ordered.emplace_back(list.order, handle);
  std::sort(ordered.begin(), ordered.end());
  std::vector<EFI_HII_HANDLE> handles;
  for (const auto& [order, handle] : ordered) handles.push_back(handle);
  return handles;
}
