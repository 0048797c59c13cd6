#include "frontend/files/file_access.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINTN kPrefixChars = 32;
constexpr UINTN kDefaultInfoSize = 288;

const CHAR16* FindCharacter(const CHAR16* text, CHAR16 character) {
  for (; *text != 0; ++text) {
    if (*text == character) return text;
  }
  return nullptr;
}

// The file's information, growing the buffer once when the file system asks for more.
PoolPtr<EFI_FILE_INFO> ReadFileInfo(EFI_FILE_PROTOCOL* file, UINTN size) {
  PoolPtr<EFI_FILE_INFO> info(static_cast<EFI_FILE_INFO*>(PoolAllocZero(size)));
  if (!info) return {};
  EFI_STATUS status = file->GetInfo(file, &EFI_FILE_INFO_ID, &size, info.Get());
  if (status == EFI_BUFFER_TOO_SMALL) {
    info.Reset(static_cast<EFI_FILE_INFO*>(PoolAllocZero(size)));
    if (!info) return {};
    status = file->GetInfo(file, &EFI_FILE_INFO_ID, &size, info.Get());
  }
  if (EFI_ERROR(status) || size < offsetof(EFI_FILE_INFO, FileName)) return {};
  return info;
}

}  // namespace

void TrimCharacter(CHAR16* text, CHAR16 character) {
  if (text == nullptr) return;
  UINTN start = 0;
  while (text[start] == character && character != 0) ++start;
  UINTN end = StringLength(text);
  while (end > start && text[end - 1] == character) --end;
  memmove(text, text + start, (end - start) * sizeof(CHAR16));
  text[end - start] = 0;
}

UINT64 ParseVolumeIndex(const CHAR16* path) {
  if (path == nullptr) return kNoVolume;
  const CHAR16* colon = FindCharacter(path, u':');
  if (colon == nullptr) return kNoVolume;
  CHAR16 prefix[kPrefixChars];
  const UINTN length = static_cast<UINTN>(colon - path);
  if (length >= kPrefixChars) return kNoVolume;
  memcpy(prefix, path, length * sizeof(CHAR16));
  prefix[length] = 0;
  TrimCharacter(prefix, u'f');
  TrimCharacter(prefix, u's');
  const CHAR16* digit = prefix;
  while (*digit == u' ') ++digit;
  UINT64 value = 0;
  for (; *digit >= u'0' && *digit <= u'9'; ++digit) {
    const UINT64 next = static_cast<UINT64>(*digit - u'0');
    if (value > (kNoVolume - next) / 10) return kNoVolume;
    value = value * 10 + next;
  }
  return value;
}

EFI_FILE_PROTOCOL* OpenVolumeFile(const VolumeList& list, const CHAR16* path, UINT64 openMode) {
  if (list.volumeCount == 0 || path == nullptr) return nullptr;
  const UINT64 volume = ParseVolumeIndex(path);
  if (volume >= list.volumeCount) return nullptr;
  const CHAR16* filePath = FindCharacter(path, u'\\');
  if (filePath == nullptr) return nullptr;
  auto* fileSystem = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(list.handles[volume]);
  if (fileSystem == nullptr) return nullptr;
  FileOwner root;
  if (EFI_ERROR(fileSystem->OpenVolume(fileSystem, root.Out()))) return nullptr;
  EFI_FILE_PROTOCOL* file = nullptr;
  if (EFI_ERROR(root->Open(root.Get(), &file, filePath, openMode, 0)) || file == nullptr) return nullptr;
  if (openMode == EFI_FILE_MODE_READ && EFI_ERROR(file->SetPosition(file, 0))) {
    IgnoreStatus(file->Close(file));
    return nullptr;
  }
  return file;
}

UINTN ReadWholeFile(EFI_FILE_PROTOCOL* file, UINT8** buffer, UINTN* size, UINTN infoSize) {
  if (size != nullptr) *size = 0;
  if (file == nullptr || buffer == nullptr || size == nullptr) return 0;
  *buffer = nullptr;
  if (EFI_ERROR(file->SetPosition(file, 0))) return 0;
  const auto info = ReadFileInfo(file, infoSize != 0 ? infoSize : kDefaultInfoSize);
  if (!info || info->FileSize == 0 || info->FileSize > ~UINTN{0} / 2) return 0;
  PoolPtr<UINT8> data(static_cast<UINT8*>(PoolAlloc(info->FileSize)));
  if (!data) return 0;
  UINTN read = info->FileSize;
  if (EFI_ERROR(file->Read(file, &read, data.Get())) || read == 0 || read > info->FileSize) return 0;
  *buffer = data.Release();
  *size = read;
  return read;
}

UINTN WriteWholeFile(EFI_FILE_PROTOCOL* file, const void* buffer, UINTN* size, UINTN length) {
  if (file == nullptr || buffer == nullptr || size == nullptr) return 0;
  *size = 0;
  if (EFI_ERROR(file->SetPosition(file, 0))) return 0;
  UINTN written = length;
  if (EFI_ERROR(file->Write(file, &written, buffer))) return 0;
  *size = written;
  return written;
}
