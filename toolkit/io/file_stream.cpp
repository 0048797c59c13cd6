#include "toolkit/io/file_stream.h"

#include <cstring>
#include <new>

#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "platform/uefi/load_file.h"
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

// The handles of each kind of volume, listed anew before each open, with the file systems'
// information records (for their labels).
struct VolumeMap {
  HandleList blockDevices, firmwareVolumes, loadFiles, fileSystems;
  std::uint8_t** fileSystemInfo = nullptr;  // one record (or NULL) a file system

  void FreeInfo() {
    for (UINTN i = 0; fileSystemInfo != nullptr && i < fileSystems.count; ++i) delete[] fileSystemInfo[i];
    delete[] fileSystemInfo;
    fileSystemInfo = nullptr;
  }
  ~VolumeMap() { FreeInfo(); }
};

void Reset(HandleList* list) {
  if (list->handles != nullptr && gBS != nullptr) IgnoreStatus(gBS->FreePool(list->handles));
  list->handles = nullptr;
  list->count = 0;
}

std::uint8_t* ReadFileSystemInfo(EFI_HANDLE handle) {
  auto* fs = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(handle);
  EFI_FILE_PROTOCOL* root = nullptr;
  if (fs == nullptr || EFI_ERROR(fs->OpenVolume(fs, &root))) return nullptr;
  UINTN size = 0;
  EFI_GUID id = EFI_FILE_SYSTEM_INFO_ID;
  std::uint8_t* info = nullptr;
  if (root->GetInfo(root, &id, &size, nullptr) == EFI_BUFFER_TOO_SMALL && size >= sizeof(EFI_FILE_SYSTEM_INFO)) {
    // One spare character, so that the label always ends.
    info = new (std::nothrow) std::uint8_t[size + sizeof(CHAR16)]();
    if (info != nullptr && EFI_ERROR(root->GetInfo(root, &id, &size, info))) {
      delete[] info;
      info = nullptr;
    }
  }
  IgnoreStatus(root->Close(root));
  return info;
}

VolumeMap gVolumes;

// Whether a file system's label begins with the volume part of a path ('_' standing for a space).
bool LabelBeginsWith(const std::uint8_t* info, const char* part, const char* end) {
  if (info == nullptr || part == end) return false;
  const auto* label = reinterpret_cast<const CHAR16*>(info + offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel));
  for (; part < end; ++part, ++label) {
    const CHAR16 wanted = *part == '_' ? u' ' : static_cast<CHAR16>(static_cast<unsigned char>(*part));
    if (*label != wanted) return false;
  }
  return true;
}

void RefreshVolumeMap() {
  gVolumes.FreeInfo();
  Reset(&gVolumes.blockDevices);
  Reset(&gVolumes.firmwareVolumes);
  Reset(&gVolumes.loadFiles);
  Reset(&gVolumes.fileSystems);
  if (!ListHandles(EFI_BLOCK_IO_PROTOCOL::kGuid, &gVolumes.blockDevices)) Reset(&gVolumes.blockDevices);
  if (!ListHandles(EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid, &gVolumes.firmwareVolumes)) Reset(&gVolumes.firmwareVolumes);
  if (!ListHandles(EFI_LOAD_FILE_PROTOCOL::kGuid, &gVolumes.loadFiles)) Reset(&gVolumes.loadFiles);
  if (!ListHandles(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &gVolumes.fileSystems)) Reset(&gVolumes.fileSystems);
  if (gVolumes.fileSystems.count == 0) return;
  gVolumes.fileSystemInfo = new (std::nothrow) std::uint8_t*[gVolumes.fileSystems.count]();
  for (UINTN i = 0; gVolumes.fileSystemInfo != nullptr && i < gVolumes.fileSystems.count; ++i) {
    gVolumes.fileSystemInfo[i] = ReadFileSystemInfo(gVolumes.fileSystems.handles[i]);
  }
}

void ReleaseVolumeMap() {
  gVolumes.FreeInfo();
  Reset(&gVolumes.blockDevices);
  Reset(&gVolumes.firmwareVolumes);
  Reset(&gVolumes.loadFiles);
  Reset(&gVolumes.fileSystems);
}

// The map lives for one open: handles come and go between opens, and nothing is kept.
struct VolumeMapScope {
  VolumeMapScope() { RefreshVolumeMap(); }
  ~VolumeMapScope() { ReleaseVolumeMap(); }
  VolumeMapScope(const VolumeMapScope&) = delete;
  VolumeMapScope& operator=(const VolumeMapScope&) = delete;
};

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
  EFI_BLOCK_IO_MEDIA media = {};         // block devices: a copy of the media record
  EFI_DISK_IO_PROTOCOL* disk = nullptr;  // block devices
  UINT64 start = 0;                      // block devices: the first byte of the file
  EFI_LOAD_FILE_PROTOCOL* loadFile = nullptr;
  const EFI_DEVICE_PATH_PROTOCOL* devicePath = nullptr;  // LoadFile devices: the device's own
  UINT32 guardAfter = kGuardAfter;

  bool Valid() const { return guardBefore == kGuardBefore && guardAfter == kGuardAfter; }
};

void SetBuiltInFiles(std::span<const BUILT_IN_FILE> files) { gBuiltIn = files; }

namespace {

UEFI_FILE* OpenFileSystemFile(UINTN index, const char* rest, UINT64 mode) {
  if (index >= gVolumes.fileSystems.count) return nullptr;
  auto* fs = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(gVolumes.fileSystems.handles[index]);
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

// The hexadecimal digits of a GUID in its usual written order.
void GuidDigits(const EFI_GUID& guid, char digits[33]) {
  static constexpr char kHex[] = "0123456789abcdef";
  const UINT64 head[] = {guid.Data1, guid.Data2, guid.Data3};
  const int widths[] = {8, 4, 4};
  int at = 0;
  for (int part = 0; part < 3; ++part) {
    for (int i = widths[part] - 1; i >= 0; --i) digits[at++] = kHex[(head[part] >> (4 * i)) & 0xF];
  }
  for (UINT8 byte : guid.Data4) {
    digits[at++] = kHex[byte >> 4];
    digits[at++] = kHex[byte & 0xF];
  }
  digits[at] = '\0';
}

// A file named by its GUID as text, ignoring dashes and case, over the shorter of the two.
bool NameIsGuid(const char* name, const char* end, const EFI_GUID& guid) {
  char digits[33];
  GuidDigits(guid, digits);
  int compared = 0;
  for (; name < end && compared < 32; ++name) {
    if (*name == '-') continue;
    if (Lower(*name) != digits[compared++]) return false;
  }
  return compared != 0;
}

// A file named by its user-interface section, as 8-bit text, ignoring case.
bool NameIsUserInterface(EFI_FIRMWARE_VOLUME2_PROTOCOL* volume, const EFI_GUID& guid, const char* name,
                         const char* end) {
  void* buffer = nullptr;
  UINTN size = 0;
  UINT32 authentication = 0;
  if (EFI_ERROR(volume->ReadSection(volume, &guid, EFI_SECTION_USER_INTERFACE, 0, &buffer, &size, &authentication)) ||
      buffer == nullptr) {
    return false;
  }
  const auto* text = static_cast<const CHAR16*>(buffer);
  const UINTN characters = size / sizeof(CHAR16);
  UINTN i = 0;
  bool same = true;
  for (const char* p = name; p < end; ++p, ++i) {
    if (i >= characters || text[i] > 0x7F || Lower(static_cast<char>(text[i])) != Lower(*p)) {
      same = false;
      break;
    }
  }
  same = same && (i == characters || text[i] == 0);
  IgnoreStatus(gBS->FreePool(buffer));
  return same;
}

// Walks the volume's files for the first one the name names.
bool FindVolumeFile(EFI_FIRMWARE_VOLUME2_PROTOCOL* volume, const char* name, const char* end, EFI_GUID* found) {
  if (volume->GetNextFile == nullptr || volume->KeySize == 0 || volume->KeySize > 64) return false;
  std::uint8_t key[64] = {};
  // A volume holds at most a few thousand files; a walk that goes on longer has met a broken one.
  for (int files = 0; files < 8192; ++files) {
    EFI_FV_FILETYPE type = 0;
    EFI_FV_FILE_ATTRIBUTES attributes = 0;
    UINTN size = 0;
    EFI_GUID guid;
    if (EFI_ERROR(volume->GetNextFile(volume, key, &type, &guid, &attributes, &size))) return false;
    if (NameIsGuid(name, end, guid) || NameIsUserInterface(volume, guid, name, end)) {
      *found = guid;
      return true;
    }
  }
  return false;
}

// The whole volume, read straight from where it is mapped.
UEFI_FILE* OpenWholeVolume(EFI_HANDLE handle) {
  auto* blocks = HandleProtocol<EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL>(handle);
  EFI_PHYSICAL_ADDRESS base = 0;
  if (blocks == nullptr || EFI_ERROR(blocks->GetPhysicalAddress(blocks, &base)) || base == 0) return nullptr;
  UINT64 size = 0;
  EFI_LBA lba = 0;
  for (int runs = 0; runs < 1024; ++runs) {
    UINTN blockSize = 0, count = 0;
    if (EFI_ERROR(blocks->GetBlockSize(blocks, lba, &blockSize, &count)) || count == 0) break;
    size += static_cast<UINT64>(blockSize) * count;
    lba += count;
  }
  if (size == 0) return nullptr;
  auto* result = new (std::nothrow) UEFI_FILE;
  if (result == nullptr) return nullptr;
  result->kind = file_kind::kFirmwareVolume;
  result->memory = reinterpret_cast<const std::uint8_t*>(static_cast<UINTN>(base));
  result->size = size;
  return result;
}

UEFI_FILE* OpenVolumeFile(UINTN index, const char* rest, EFI_SECTION_TYPE sectionType) {
  if (index >= gVolumes.firmwareVolumes.count) return nullptr;
  EFI_HANDLE handle = gVolumes.firmwareVolumes.handles[index];
  auto* volume = HandleProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL>(handle);
  if (volume == nullptr) return nullptr;
  if (*rest == '/' || *rest == '\\') ++rest;
  const char* end = std::strchr(rest, ':');
  if (end == nullptr) end = rest + std::strlen(rest);
  if (*end == ':') {
    UINT64 section = 0;
    if (!ParseHex(end + 1, &section) || section > 0xFF) return nullptr;
    sectionType = static_cast<EFI_SECTION_TYPE>(section);
  }
  if (end == rest) return OpenWholeVolume(handle);
  EFI_GUID name;
  if (!FindVolumeFile(volume, rest, end, &name)) return nullptr;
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

// A stretch of a block device: "b<n>:<start>:<length>", both hexadecimal, 0 or absent for all.
UEFI_FILE* OpenBlockDevice(UINTN index, const char* rest) {
  if (index >= gVolumes.blockDevices.count) return nullptr;
  EFI_HANDLE handle = gVolumes.blockDevices.handles[index];
  auto* blockIo = HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(handle);
  auto* disk = HandleProtocol<EFI_DISK_IO_PROTOCOL>(handle);
  if (blockIo == nullptr || blockIo->Media == nullptr || disk == nullptr) return nullptr;
  UINT64 start = 0, length = 0;
  if (!ParseHex(rest, &start)) return nullptr;
  if (const char* colon = std::strchr(rest, ':'); colon != nullptr && !ParseHex(colon + 1, &length)) return nullptr;
  const EFI_BLOCK_IO_MEDIA& media = *blockIo->Media;
  const UINT64 deviceSize = static_cast<UINT64>(media.BlockSize) * (media.LastBlock + 1);
  if (start > deviceSize) return nullptr;
  if (length == 0 || length > deviceSize - start) length = deviceSize - start;
  auto* result = new (std::nothrow) UEFI_FILE;
  if (result == nullptr) return nullptr;
  result->kind = file_kind::kBlockDevice;
  result->media = media;
  result->disk = disk;
  result->start = start;
  result->size = length;
  return result;
}

UEFI_FILE* OpenLoadFile(UINTN index) {
  if (index >= gVolumes.loadFiles.count) return nullptr;
  EFI_HANDLE handle = gVolumes.loadFiles.handles[index];
  auto* loadFile = HandleProtocol<EFI_LOAD_FILE_PROTOCOL>(handle);
  if (loadFile == nullptr) return nullptr;
  auto* result = new (std::nothrow) UEFI_FILE;
  if (result == nullptr) return nullptr;
  result->kind = file_kind::kLoadFile;
  result->loadFile = loadFile;
  result->devicePath = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handle);
  return result;
}

UINT64 LoadFileSize(UEFI_FILE* file) {
  UINTN size = 0;
  const EFI_STATUS status = file->loadFile->LoadFile(file->loadFile, file->devicePath, FALSE, &size, nullptr);
  return status == EFI_BUFFER_TOO_SMALL ? size : 0;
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
  const VolumeMapScope volumes;
  if (path == nullptr || *path == '\0' || std::strlen(path) >= kMaxPathBytes) return nullptr;
  const char* colon = std::strchr(path, ':');
  // A volume's label names it as well as its number does.
  for (UINTN i = 0; colon != nullptr && gVolumes.fileSystemInfo != nullptr && i < gVolumes.fileSystems.count; ++i) {
    if (LabelBeginsWith(gVolumes.fileSystemInfo[i], path, colon)) return OpenFileSystemFile(i, colon + 1, mode);
  }
  if (colon == nullptr) return nullptr;
  // The volume's number is in its part of the path: digits after the colon are the path's own
  // (a memory address, a file name).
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
  if (StartsWithNoCase(path, "b")) return OpenBlockDevice(number, colon + 1);
  if (StartsWithNoCase(path, "l")) return OpenLoadFile(number);
  return nullptr;
}

UINT64 UefiFileGetSize(UEFI_FILE* file) {
  if (file == nullptr || !file->Valid()) return 0;
  return file->kind == file_kind::kLoadFile ? LoadFileSize(file) : file->size;
}

EFI_STATUS UefiFileSetPosition(UEFI_FILE* file, UINT64 offset, UINT32 origin) {
  if (file == nullptr || !file->Valid()) return EFI_INVALID_PARAMETER;
  // A LoadFile device hands its file over whole; there is no place within it.
  if (file->kind == file_kind::kLoadFile) return EFI_UNSUPPORTED;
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
  if (file->kind == file_kind::kLoadFile) {
    file->size = LoadFileSize(file);
    if (*length > file->size) return EFI_END_OF_FILE;
    UINTN size = *length;
    RETURN_IF_ERROR(file->loadFile->LoadFile(file->loadFile, file->devicePath, FALSE, &size, buffer));
    *length = size;
    return EFI_SUCCESS;
  }
  if (*length > file->size - file->position) return EFI_END_OF_FILE;
  switch (file->kind) {
    case file_kind::kMemory:
      std::memcpy(buffer, file->memory + file->position, *length);
      break;
    case file_kind::kFirmwareVolume:
      // A whole volume is read where it is mapped; a file from the copy the volume made.
      std::memcpy(buffer, (file->loaded != nullptr ? file->loaded : file->memory) + file->position, *length);
      break;
    case file_kind::kBlockDevice:
      RETURN_IF_ERROR(
          file->disk->ReadDisk(file->disk, file->media.MediaId, file->start + file->position, *length, buffer));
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
