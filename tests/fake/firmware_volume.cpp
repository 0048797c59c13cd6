/*
 * Serves the firmware volume protocol from a map of files that a test fills with AddFile and
 * AddSection. The protocol's function pointers lead to small static functions, which find the
 * owning object through Bound and call the method of like purpose. ReadFile hands over the
 * sections laid out as one byte stream by FileBytes, ReadSection the bare data of one section, and
 * both pass through Deliver for the buffer rules. GetNextFile walks the map with its progress kept
 * in the caller's key, so the volume itself holds no search state.
 */
#include "tests/fake/firmware_volume.h"

#include <string.h>

namespace {
using Bound = BoundProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL, FakeFirmwareVolume>;

EFI_STATUS EFIAPI ReadFileService(const EFI_FIRMWARE_VOLUME2_PROTOCOL* self, const EFI_GUID* name, void** buffer,
                                  UINTN* size, EFI_FV_FILETYPE* type, EFI_FV_FILE_ATTRIBUTES* attributes,
                                  UINT32* authentication) {
  return Bound::From(self).ReadFile(name, buffer, size, type, attributes, authentication);
}
EFI_STATUS EFIAPI ReadSectionService(const EFI_FIRMWARE_VOLUME2_PROTOCOL* self, const EFI_GUID* name,
                                     EFI_SECTION_TYPE type, UINTN instance, void** buffer, UINTN* size,
                                     UINT32* authentication) {
  return Bound::From(self).ReadSection(name, type, instance, buffer, size, authentication);
}

EFI_STATUS EFIAPI GetNextFileService(const EFI_FIRMWARE_VOLUME2_PROTOCOL* self, void* key, EFI_FV_FILETYPE* type,
                                     EFI_GUID* name, EFI_FV_FILE_ATTRIBUTES* attributes, UINTN* size) {
  return Bound::From(self).GetNextFile(key, type, name, attributes, size);
}

// A file's contents: each section behind its 4-byte header, on 4-byte boundaries.
std::vector<UINT8> FileBytes(const FakeFirmwareVolume::File& file) {
  std::vector<UINT8> bytes;
  // Padding goes before a section, not after the last one. Sections with 5 and 2 data bytes take 9
  // bytes, 3 of padding and 6 more, 18 in all.
  for (const auto& section : file.sections) {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
    // The size counts the header too and is stored in 24 bits, low byte first: 300 data bytes give
    // 304, stored as 0x30, 0x01, 0x00.
    const UINTN size = section.data.size() + 4;
    bytes.push_back(static_cast<UINT8>(size));
    bytes.push_back(static_cast<UINT8>(size >> 8));
    bytes.push_back(static_cast<UINT8>(size >> 16));
    bytes.push_back(section.type);
    bytes.insert(bytes.end(), section.data.begin(), section.data.end());
  }
  return bytes;
}
}  // namespace

// Byte order is enough for a strict map order. It also fixes the order in which GetNextFile
// reports files, which is therefore not the order of adding.
bool FakeFirmwareVolume::GuidLess::operator()(const EFI_GUID& a, const EFI_GUID& b) const {
  return memcmp(&a, &b, sizeof(EFI_GUID)) < 0;
}

FakeFirmwareVolume::FakeFirmwareVolume(FakePool& pool) : pool_(pool) {
  bound_.owner = this;
  bound_.protocol.ReadFile = ReadFileService;
  bound_.protocol.ReadSection = ReadSectionService;
  bound_.protocol.GetNextFile = GetNextFileService;
  // The caller must provide a key of this size and zero it to start a search.
  bound_.protocol.KeySize = sizeof(UINTN);
}

// An input type of 0 matches any file, and *type is then overwritten with the type found, so a
// caller looking for any type must reset it before each call. An injected failure affects the
// reads, not this search.
EFI_STATUS FakeFirmwareVolume::GetNextFile(void* key, EFI_FV_FILETYPE* type, EFI_GUID* name,
                                           EFI_FV_FILE_ATTRIBUTES* attributes, UINTN* size) {
  if (key == nullptr || type == nullptr || name == nullptr || attributes == nullptr || size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // The key counts the files handed out so far.
  UINTN done;
  memcpy(&done, key, sizeof(done));
  UINTN index = 0;
  for (const auto& [guid, file] : files_) {
    // `index` is already one past the current file after this test. With `done` at 1 the first
    // file is skipped and the second one stores 2.
    if (index++ < done) continue;
    // Stored before the type filter, so files of other types are passed over for good and not
    // examined again.
    memcpy(key, &index, sizeof(index));
    if (*type != 0 && file.type != *type) continue;
    *type = file.type;
    *name = guid;
    *attributes = 0;
    *size = FileBytes(file).size();
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

// In both branches *size ends as the full length, so a caller with a short buffer learns what it
// needs. Memory allocated here comes from the pool and is the caller's to free.
EFI_STATUS FakeFirmwareVolume::Deliver(const std::vector<UINT8>& bytes, void** buffer, UINTN* size) {
  if (*buffer == nullptr) {
    RETURN_IF_ERROR(pool_.Allocate(EfiBootServicesData, bytes.size(), buffer));
    if (!bytes.empty()) memcpy(*buffer, bytes.data(), bytes.size());
    *size = bytes.size();
    return EFI_SUCCESS;
  }
  // Uses the caller's capacity before *size is overwritten. 10 bytes into a 4-byte buffer copy 4,
  // report 10 and return a warning, which EFI_ERROR does not treat as an error.
  const UINTN copied = *size < bytes.size() ? *size : bytes.size();
  if (copied != 0) memcpy(*buffer, bytes.data(), copied);
  const bool truncated = copied < bytes.size();
  *size = bytes.size();
  return truncated ? EFI_WARN_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

EFI_STATUS FakeFirmwareVolume::ReadFile(const EFI_GUID* name, void** buffer, UINTN* size, EFI_FV_FILETYPE* type,
                                        EFI_FV_FILE_ATTRIBUTES* attributes, UINT32* authentication) {
  if (name == nullptr || size == nullptr || type == nullptr || attributes == nullptr || authentication == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // An injected failure comes after the argument checks but before the lookup, so it also hides a
  // missing file.
  if (failure_ != EFI_SUCCESS) return failure_;
  const auto found = files_.find(*name);
  if (found == files_.end()) return EFI_NOT_FOUND;
  const std::vector<UINT8> bytes = FileBytes(found->second);
  *type = found->second.type;
  *attributes = 0;
  *authentication = 0;
  // Without a buffer the caller asks only for the size, type and attributes.
  if (buffer == nullptr) {
    *size = bytes.size();
    return EFI_SUCCESS;
  }
  return Deliver(bytes, buffer, size);
}

EFI_STATUS FakeFirmwareVolume::ReadSection(const EFI_GUID* name, EFI_SECTION_TYPE type, UINTN instance, void** buffer,
                                           UINTN* size, UINT32* authentication) {
  if (name == nullptr || buffer == nullptr || size == nullptr || authentication == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (failure_ != EFI_SUCCESS) return failure_;
  const auto found = files_.find(*name);
  if (found == files_.end()) return EFI_NOT_FOUND;
  for (const Section& section : found->second.sections) {
    if (type != kSectionAll && section.type != type) continue;
    // Counts matching sections from 0: for instance 1 the first match sees 1 and is skipped, the
    // second sees 0 and is delivered. Sections of another type do not count.
    if (instance-- != 0) continue;
    *authentication = 0;
    return Deliver(section.data, buffer, size);
  }
  return EFI_NOT_FOUND;
}

// Adding a name that exists replaces the file and drops its sections.
void FakeFirmwareVolume::AddFile(const EFI_GUID& name, EFI_FV_FILETYPE type) { files_[name] = File{type, {}}; }

void FakeFirmwareVolume::AddSection(const EFI_GUID& name, EFI_SECTION_TYPE type, std::vector<UINT8> data) {
  // The check is needed because AddFile would empty a file that already has sections. A file
  // created here gets the default type.
  if (!files_.contains(name)) AddFile(name);
  files_[name].sections.push_back(Section{type, std::move(data)});
}

bool FakeFirmwareVolume::RemoveFile(const EFI_GUID& name) { return files_.erase(name) != 0; }
