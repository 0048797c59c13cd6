#include "board/drivers/gui_resource.h"

#include <string.h>

#include "platform/base/byte_reader.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINT8 kMagic[4] = {'Q', 'P', 'I', 'C'};
constexpr UINTN kEntrySize = 28;
constexpr UINTN kMaxOpenFiles = 4;

struct Entry {
  EFI_GUID file;
  UINT32 index;
  UINT32 offset;
  UINT32 size;
};

// Entry i of the archive, or nothing when it does not lie inside.
bool ReadEntry(const UINT8* data, UINTN size, UINT32 i, Entry* entry) {
  ByteReader reader(data, size);
  if (!reader.Skip(8 + kEntrySize * static_cast<UINTN>(i))) return false;
  auto file = reader.Read<EFI_GUID>();
  auto index = reader.Read<UINT32>();
  auto offset = reader.Read<UINT32>();
  auto length = reader.Read<UINT32>();
  if (!file || !index || !offset || !length) return false;
  if (*offset > size || *length > size - *offset) return false;
  *entry = {*file, *index, *offset, *length};
  return true;
}

UINT32 EntryCount(const UINT8* data, UINTN size) {
  if (size < 8 || memcmp(data, kMagic, sizeof(kMagic)) != 0) return 0;
  UINT32 count;
  memcpy(&count, data + 4, sizeof(count));
  return count;
}

PictureArchive gArchive(nullptr, 0);
EFI_GUID gOpenFiles[kMaxOpenFiles];
UINTN gOpenCount = 0;

bool IsOpen(const EFI_GUID& file) {
  for (UINTN i = 0; i < gOpenCount; ++i) {
    if (gOpenFiles[i] == file) return true;
  }
  return false;
}

EFI_STATUS EFIAPI OpenResourceFile(const EFI_GUID* file) {
  if (file == nullptr) return EFI_INVALID_PARAMETER;
  if (!gArchive.HasFile(*file)) return EFI_NOT_FOUND;
  if (IsOpen(*file)) return EFI_SUCCESS;
  if (gOpenCount == kMaxOpenFiles) return EFI_OUT_OF_RESOURCES;
  gOpenFiles[gOpenCount++] = *file;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CloseResourceFile(const EFI_GUID* file) {
  if (file == nullptr) return EFI_INVALID_PARAMETER;
  for (UINTN i = 0; i < gOpenCount; ++i) {
    if (gOpenFiles[i] == *file) {
      gOpenFiles[i] = gOpenFiles[--gOpenCount];
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_STARTED;
}

EFI_STATUS EFIAPI GetImage(const EFI_GUID* file, UINT32 index, const void** buffer, UINTN* size) {
  if (file == nullptr || buffer == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  if (!IsOpen(*file)) return EFI_NOT_STARTED;
  return gArchive.Find(*file, index, buffer, size);
}

EFI_STATUS EFIAPI GetFrame(const EFI_GUID* file, UINT32 index, UINT32 frameSize, INT32 frame, const void** buffer,
                           UINTN* size) {
  if (frame < 0 || frameSize == 0) return EFI_INVALID_PARAMETER;
  return GetImage(file, index, buffer, size);
}

GUI_RESOURCE_PROTOCOL gGuiResource = {1, {}, OpenResourceFile, GetImage, CloseResourceFile, GetFrame};

}  // namespace

bool PictureArchive::Valid() const {
  const UINT32 count = EntryCount(data_, size_);
  if (count == 0) return false;
  Entry entry;
  for (UINT32 i = 0; i < count; ++i) {
    if (!ReadEntry(data_, size_, i, &entry)) return false;
  }
  return true;
}

bool PictureArchive::HasFile(const EFI_GUID& file) const {
  Entry entry;
  for (UINT32 i = 0; i < EntryCount(data_, size_) && ReadEntry(data_, size_, i, &entry); ++i) {
    if (entry.file == file) return true;
  }
  return false;
}

EFI_STATUS PictureArchive::Find(const EFI_GUID& file, UINT32 index, const void** buffer, UINTN* size) const {
  Entry entry;
  for (UINT32 i = 0; i < EntryCount(data_, size_) && ReadEntry(data_, size_, i, &entry); ++i) {
    if (entry.file == file && entry.index == index) {
      *buffer = data_ + entry.offset;
      *size = entry.size;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS InstallGuiResources(const UINT8* archive, UINTN size) {
  PictureArchive candidate(archive, size);
  if (!candidate.Valid()) return EFI_VOLUME_CORRUPTED;
  gArchive = candidate;
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &GUI_RESOURCE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gGuiResource);
}
