#include "board/drivers/gui_resource.h"

#include <string.h>

#include "platform/base/byte_reader.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINT8 kMagic[4] = {'Q', 'P', 'I', 'C'};
constexpr UINTN kEntrySize = 28;
constexpr UINTN kStripSize = 24;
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

// `index` is the frame's own picture and `frame` its place in its strip, so the strip starts
// at index - frame; the frame is looked up in the strip rather than by index, since the
// front end also asks for frames outside it (the first picture of a strip asks for frame -1).
EFI_STATUS EFIAPI GetFrame(const EFI_GUID* file, UINT32 index, UINT32 frameSize, INT32 frame, const void** buffer,
                           UINTN* size) {
  if (file == nullptr || buffer == nullptr || size == nullptr || frameSize == 0) return EFI_INVALID_PARAMETER;
  if (!IsOpen(*file)) return EFI_NOT_STARTED;
  const INT64 first = INT64{index} - frame;
  if (first < 0 || first > INT64{0xFFFFFFFF}) return EFI_NOT_FOUND;
  return gArchive.FindFrame(*file, static_cast<UINT32>(first), frame, buffer, size);
}

GUI_RESOURCE_PROTOCOL gGuiResource = {1, {}, OpenResourceFile, GetImage, CloseResourceFile, GetFrame};

}  // namespace

UINT32 PictureArchive::StripCount() const {
  ByteReader reader(data_, size_);
  if (!reader.Skip(8 + kEntrySize * static_cast<UINTN>(EntryCount(data_, size_)))) return 0;
  return reader.Read<UINT32>().value_or(0);
}

bool PictureArchive::ReadStrip(UINT32 i, Strip* strip) const {
  ByteReader reader(data_, size_);
  if (!reader.Skip(8 + kEntrySize * static_cast<UINTN>(EntryCount(data_, size_)) + 4 + kStripSize * UINTN{i})) {
    return false;
  }
  auto file = reader.Read<EFI_GUID>();
  auto first = reader.Read<UINT32>();
  auto count = reader.Read<UINT32>();
  if (!file || !first || !count || *count == 0) return false;
  *strip = {*file, *first, *count};
  return true;
}

bool PictureArchive::Valid() const {
  const UINT32 count = EntryCount(data_, size_);
  if (count == 0) return false;
  Entry entry;
  for (UINT32 i = 0; i < count; ++i) {
    if (!ReadEntry(data_, size_, i, &entry)) return false;
  }
  // The strip count must be there, even when it is 0, and every strip inside the archive.
  ByteReader reader(data_, size_);
  if (!reader.Skip(8 + kEntrySize * UINTN{count}) || !reader.Read<UINT32>()) return false;
  Strip strip;
  for (UINT32 i = 0; i < StripCount(); ++i) {
    if (!ReadStrip(i, &strip)) return false;
  }
  return true;
}

EFI_STATUS PictureArchive::FindFrame(const EFI_GUID& file, UINT32 first, INT32 frame, const void** buffer,
                                     UINTN* size) const {
  Strip strip;
  for (UINT32 i = 0; i < StripCount() && ReadStrip(i, &strip); ++i) {
    if (!(strip.file == file) || strip.first != first) continue;
    const INT64 count = strip.count;
    const INT64 place = ((INT64{frame} % count) + count) % count;
    if (INT64{first} + place > INT64{0xFFFFFFFF}) return EFI_NOT_FOUND;
    return Find(file, static_cast<UINT32>(first + place), buffer, size);
  }
  return EFI_NOT_FOUND;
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
