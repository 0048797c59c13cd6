#include "toolkit/io/file_stream.h"

#include <cstring>
#include <new>

#include "platform/runtime/services.h"
#include "platform/uefi/loaded_image.h"

namespace {

constexpr UINT32 kGuardBefore = 0x4b4d4641;
constexpr UINT32 kGuardAfter = 0x444d5a56;
constexpr UINT32 kMaxFileSystems = 10;  // "file://" names volumes by one digit

std::span<const BUILT_IN_FILE> gBuiltIn;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (Lower(*text) != Lower(*prefix)) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A hexadecimal number up to the next ':' or the end; false when it has a bad digit.
bool ParseHex(const char* text, UINT64* value) {
  *value = 0;
  if (*text == '\0' || *text == ':') return true;
  for (; *text != '\0' && *text != ':'; ++text) {
    const int digit = HexDigit(*text);
    if (digit < 0 || (*value >> 60) != 0) return false;
    *value = *value << 4 | static_cast<UINT64>(digit);
  }
  return true;
}

// A GUID written as its 32 hexadecimal digits in the usual order, dashes ignored.
bool ParseGuid(const char* text, EFI_GUID* guid) {
  UINT8 digits[32];
  int count = 0;
  for (; *text != '\0' && *text != ':'; ++text) {
    if (*text == '-') continue;
    const int digit = HexDigit(*text);
    if (digit < 0 || count == 32) return false;
    digits[count++] = static_cast<UINT8>(digit);
  }
  if (count != 32) return false;
  const auto take = [&](int from, int n) {
    UINT64 v = 0;
    for (int i = 0; i < n; ++i) v = v << 4 | digits[from + i];
    return v;
  };
  guid->Data1 = static_cast<UINT32>(take(0, 8));
  guid->Data2 = static_cast<UINT16>(take(8, 4));
  guid->Data3 = static_cast<UINT16>(take(12, 4));
  for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<UINT8>(take(16 + 2 * i, 2));
  return true;
}

struct HandleList {
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  ~HandleList() {
    if (handles != nullptr && gBS != nullptr) IgnoreStatus(gBS->FreePool(handles));
  }
};

bool ListHandles(const EFI_GUID& protocol, HandleList* list) {
  if (gBS == nullptr) return false;
  return !EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &protocol, nullptr, &list->count, &list->handles));
}

}  // namespace

struct UEFI_FILE {
  UINT32 guardBefore = kGuardBefore;
  UINT32 kind = 0;
  UINT64 position = 0;
  UINT64 size = 0;
  const std::uint8_t* memory = nullptr;  // memory kind: the base address
  std::uint8_t* loaded = nullptr;        // firmware-volume file, once read (pool, the volume's)
  UINTN loadedSize = 0;
  EFI_FIRMWARE_VOLUME2_PROTOCOL* volume = nullptr;
  EFI_GUID fileName = {};
  EFI_SECTION_TYPE sectionType = 0;
  EFI_FILE_PROTOCOL* root = nullptr;
  EFI_FILE_PROTOCOL* file = nullptr;
  UINT32 guardAfter = kGuardAfter;

  bool Valid() const { return guardBefore == kGuardBefore && guardAfter == kGuardAfter; }
};

void SetBuiltInFiles(std::span<const BUILT_IN_FILE> files) { gBuiltIn = files; }

namespace {

UEFI_FILE* OpenFileSystemFile(UINTN index, const char* rest, UINT64 mode) {
  HandleList volumes;
  if (!ListHandles(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &volumes) || index >= volumes.count) return nullptr;
  auto* fs = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(volumes.handles[index]);
  if (fs == nullptr) return nullptr;
  CHAR16 name[kMaxPathBytes];
  size_t n = 0;
  for (; rest[n] != '\0' && n + 1 < kMaxPathBytes; ++n) name[n] = static_cast<CHAR16>(rest[n] == '/' ? '\\' : rest[n]);
  if (rest[n] != '\0') return nullptr;
  if (n == 0) name[n++] = u'\\';
  name[n] = 0;
  auto* result = new (std::nothrow) UEFI_FILE;
  if (result == nullptr) return nullptr;
  result->kind = file_kind::kFileSystem;
  if (EFI_ERROR(fs->OpenVolume(fs, &result->root)) ||
      EFI_ERROR(result->root->Open(result->root, &result->file, name, mode, 0))) {
    IgnoreStatus(UefiFileClose(result));
    return nullptr;
  }
  // The size from the file's information record, asked first for its length.
  UINTN infoSize = 0;
  EFI_GUID infoId = EFI_FILE_INFO_ID;
  if (result->file->GetInfo(result->file, &infoId, &infoSize, nullptr) == EFI_BUFFER_TOO_SMALL &&
      infoSize >= sizeof(EFI_FILE_INFO)) {
    auto* info = new (std::nothrow) std::uint8_t[infoSize];
    if (info != nullptr && !EFI_ERROR(result->file->GetInfo(result->file, &infoId, &infoSize, info))) {
      EFI_FILE_INFO header;
      std::memcpy(&header, info, sizeof(header));
      result->size = header.FileSize;
    }
    delete[] info;
  }
  return result;
}

UEFI_FILE* OpenVolumeFile(UINTN index, const char* rest, EFI_SECTION_TYPE sectionType) {
  HandleList volumes;
  if (!ListHandles(EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid, &volumes) || index >= volumes.count) return nullptr;
  auto* volume = HandleProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL>(volumes.handles[index]);
  if (volume == nullptr) return nullptr;
  if (*rest == '/' || *rest == '\\') ++rest;
  EFI_GUID name;
  if (!ParseGuid(rest, &name)) return nullptr;
  if (const char* colon = std::strchr(rest, ':')) {
    UINT64 section = 0;
    if (!ParseHex(colon + 1, &section) || section > 0xFF) return nullptr;
    sectionType = static_cast<EFI_SECTION_TYPE>(section);
  }
  auto* result = new (std::nothrow) UEFI_FILE;
  if (result == nullptr) return nullptr;
  result->kind = file_kind::kFirmwareVolume;
  result->volume = volume;
  result->fileName = name;
  result->sectionType = sectionType;
  // The file is read now: its size is only known once the volume has found it.
  void* buffer = nullptr;
  UINTN size = 0;
  UINT32 authentication = 0;
  EFI_STATUS status;
  if (sectionType == 0) {
    EFI_FV_FILETYPE type = 0;
    EFI_FV_FILE_ATTRIBUTES attributes = 0;
    status = volume->ReadFile(volume, &name, &buffer, &size, &type, &attributes, &authentication);
  } else {
    status = volume->ReadSection(volume, &name, sectionType, 0, &buffer, &size, &authentication);
  }
  if (EFI_ERROR(status) || buffer == nullptr) {
    delete result;
    return nullptr;
  }
  result->loaded = static_cast<std::uint8_t*>(buffer);
  result->loadedSize = size;
  result->size = size;
  return result;
}

UEFI_FILE* OpenMemory(const char* rest) {
  UINT64 address = 0;
  UINT64 size = 0;
  if (!ParseHex(rest, &address)) return nullptr;
  if (const char* colon = std::strchr(rest, ':')) {
    if (!ParseHex(colon + 1, &size)) return nullptr;
  }
  if (address == 0) return nullptr;
  if (size == 0) size = ~address + 1;
  auto* result = new (std::nothrow) UEFI_FILE;
  if (result == nullptr) return nullptr;
  result->kind = file_kind::kMemory;
  result->memory = reinterpret_cast<const std::uint8_t*>(address);
  result->size = size;
  return result;
}

}  // namespace

UEFI_FILE* UefiFileOpen(const char* path, UINT64 mode, EFI_SECTION_TYPE sectionType) {
  if (path == nullptr || *path == '\0' || std::strlen(path) >= kMaxPathBytes) return nullptr;
  const char* colon = std::strchr(path, ':');
  if (colon == nullptr) return nullptr;
  UINTN number = 0;
  const char* digits = path;
  while (digits < colon && (*digits < '0' || *digits > '9')) ++digits;
  for (; digits < colon && *digits >= '0' && *digits <= '9'; ++digits) {
    number = number * 10 + static_cast<UINTN>(*digits - '0');
    if (number > 0xFFFF) return nullptr;
  }
  if (StartsWithNoCase(path, "fs")) return OpenFileSystemFile(number, colon + 1, mode);
  if (StartsWithNoCase(path, "fv")) return OpenVolumeFile(number, colon + 1, sectionType);
  if (StartsWithNoCase(path, "a")) return OpenMemory(colon + 1);
  return nullptr;
}

UINT64 UefiFileGetSize(UEFI_FILE* file) { return file != nullptr && file->Valid() ? file->size : 0; }

EFI_STATUS UefiFileSetPosition(UEFI_FILE* file, UINT64 offset, UINT32 origin) {
  if (file == nullptr || !file->Valid()) return EFI_INVALID_PARAMETER;
  UINT64 target;
  switch (origin) {
    case 0:
      target = offset;
      break;
    case 1:
      if (offset > file->size - file->position) return EFI_NOT_FOUND;
      target = file->position + offset;
      break;
    case 2:
      if (offset != 0) return EFI_UNSUPPORTED;
      target = file->size;
      break;
    default:
      return EFI_NOT_FOUND;
  }
  if (target > file->size) return EFI_NOT_FOUND;
  if (file->file != nullptr) RETURN_IF_ERROR(file->file->SetPosition(file->file, target));
  file->position = target;
  return EFI_SUCCESS;
}

EFI_STATUS UefiFileRead(UEFI_FILE* file, void* buffer, UINT64* length) {
  if (file == nullptr || !file->Valid() || length == nullptr) return EFI_INVALID_PARAMETER;
  if (*length > file->size - file->position) return EFI_END_OF_FILE;
  switch (file->kind) {
    case file_kind::kMemory:
      std::memcpy(buffer, file->memory + file->position, *length);
      break;
    case file_kind::kFirmwareVolume:
      std::memcpy(buffer, file->loaded + file->position, *length);
      break;
    case file_kind::kFileSystem: {
      UINTN read = *length;
      RETURN_IF_ERROR(file->file->Read(file->file, &read, buffer));
      *length = read;
      break;
    }
    default:
      return EFI_INVALID_PARAMETER;
  }
  file->position += *length;
  return EFI_SUCCESS;
}

EFI_STATUS UefiFileClose(UEFI_FILE* file) {
  if (file == nullptr || !file->Valid()) return EFI_INVALID_PARAMETER;
  if (file->loaded != nullptr && gBS != nullptr) IgnoreStatus(gBS->FreePool(file->loaded));
  if (file->file != nullptr) IgnoreStatus(file->file->Close(file->file));
  if (file->root != nullptr) IgnoreStatus(file->root->Close(file->root));
  file->guardBefore = 0;
  delete file;
  return EFI_SUCCESS;
}

namespace {

// The file system the driver was loaded from, among the first ten mapped; -1 when none.
int OwnVolumeIndex() {
  if (gImageHandle == nullptr) return -1;
  auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle);
  if (image == nullptr) return -1;
  HandleList volumes;
  if (!ListHandles(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &volumes)) return -1;
  for (UINTN i = 0; i < volumes.count && i < kMaxFileSystems; ++i) {
    if (volumes.handles[i] == image->DeviceHandle) return static_cast<int>(i);
  }
  return -1;
}

// Built by copy: the analyzer does not follow aggregate initialisation inside a new-expression.
FILE_STREAM* NewStream(const FILE_STREAM& fields) { return new (std::nothrow) FILE_STREAM(fields); }

UEFI_FILE* OpenOnVolume(int index, const char* rest, UINT64 mode) {
  char path[kMaxPathBytes];
  const size_t length = std::strlen(rest);
  if (length + 5 >= sizeof(path)) return nullptr;
  path[0] = 'f';
  path[1] = 's';
  path[2] = static_cast<char>('0' + index);
  path[3] = ':';
  std::memcpy(path + 4, rest, length + 1);
  return UefiFileOpen(path, mode, 0);
}

}  // namespace

FILE_STREAM* FileStreamOpen(const char* path, UINT16 mode) {
  if (path == nullptr || std::strlen(path) >= kMaxPathBytes) return nullptr;
  const UINT64 fileMode =
      ((mode & kStreamRead) != 0 ? EFI_FILE_MODE_READ : 0) | ((mode & kStreamWrite) != 0 ? EFI_FILE_MODE_WRITE : 0);
  if (StartsWithNoCase(path, "file://")) {
    const char* rest = path + 7;
    UEFI_FILE* file = nullptr;
    const int own = OwnVolumeIndex();
    if (own >= 0) file = OpenOnVolume(own, rest, fileMode);
    // "file://fs2:\a.png" names its volume itself.
    if (file == nullptr && StartsWithNoCase(rest, "fs")) {
      const char* p = rest + 2;
      const char* digits = p;
      while (*p >= '0' && *p <= '9') ++p;
      if (p > digits && p[0] == ':' && p[1] == '\\' && p[2] != '\0') file = UefiFileOpen(rest, fileMode, 0);
    }
    for (int i = 0; file == nullptr && i < static_cast<int>(kMaxFileSystems); ++i) {
      if (i == own) continue;
      HandleList volumes;
      if (!ListHandles(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &volumes) || static_cast<UINTN>(i) >= volumes.count)
        break;
      file = OpenOnVolume(i, rest, fileMode);
    }
    if (file == nullptr) return nullptr;
    auto* stream = NewStream({nullptr, 0, mode, 0, 1, file});
    if (stream == nullptr) {
      IgnoreStatus(UefiFileClose(file));
      return nullptr;
    }
    const UINT64 size = UefiFileGetSize(file);
    stream->size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UINT32>(size);
    return stream;
  }
  for (const BUILT_IN_FILE& entry : gBuiltIn) {
    if (std::strcmp(entry.name, path) != 0) continue;
    return NewStream({entry.bytes.data(), 0, mode, static_cast<UINT32>(entry.bytes.size()), 0, nullptr});
  }
  return nullptr;
}

UINT32 FileStreamRead(FILE_STREAM* stream, void* buffer, UINT32 count) {
  if (stream == nullptr || buffer == nullptr) return 0;
  if (stream->kind == 0) {
    if (count > stream->size - stream->position) return 0;
    std::memcpy(buffer, stream->data + stream->position, count);
    stream->position += count;
    return count;
  }
  // A short read at the end of a file says so; it is not reported as complete.
  UINT64 remaining = UefiFileGetSize(stream->file) - stream->file->position;
  UINT64 length = count < remaining ? count : remaining;
  if (EFI_ERROR(UefiFileRead(stream->file, buffer, &length))) return 0;
  stream->position += static_cast<UINT32>(length);
  return static_cast<UINT32>(length);
}

EFI_STATUS FileStreamSeek(FILE_STREAM* stream, UINT32 offset, UINT32 origin) {
  if (stream == nullptr) return EFI_INVALID_PARAMETER;
  if (stream->kind == 0) {
    if (offset > stream->size) return EFI_INVALID_PARAMETER;
    // The font engine skips only right after a rewind, so a skip lands at the offset itself.
    switch (origin) {
      case 0:
        stream->position = 0;
        return EFI_SUCCESS;
      case 1:
        stream->position = offset;
        return EFI_SUCCESS;
      case 2:
        stream->position = stream->size;
        return EFI_SUCCESS;
      default:
        return EFI_INVALID_PARAMETER;
    }
  }
  if (origin > 2) return EFI_INVALID_PARAMETER;
  RETURN_IF_ERROR(UefiFileSetPosition(stream->file, offset, origin));
  stream->position = static_cast<UINT32>(stream->file->position);
  return EFI_SUCCESS;
}

void FileStreamClose(FILE_STREAM* stream) {
  if (stream == nullptr) return;
  if (stream->kind == 1) IgnoreStatus(UefiFileClose(stream->file));
  delete stream;
}

std::uint8_t* ReadWholeFileStream(const char* path, UINT32* size) {
  FILE_STREAM* stream = FileStreamOpenForRead(path);
  if (stream == nullptr) return nullptr;
  auto* bytes = new (std::nothrow) std::uint8_t[stream->size > 0 ? stream->size : 1];
  UINT32 read = bytes != nullptr ? FileStreamRead(stream, bytes, stream->size) : 0;
  const bool whole = bytes != nullptr && read == stream->size;
  *size = stream->size;
  FileStreamClose(stream);
  if (!whole) {
    delete[] bytes;
    return nullptr;
  }
  return bytes;
}
