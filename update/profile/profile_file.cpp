#include "update/profile/profile_file.h"

#include <string.h>

#include "engine/core/util/format.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINTN kMaxLineChars = 100;
constexpr UINTN kStampChars = 32;
constexpr CHAR16 kByteOrderMark = 0xFEFF;
constexpr UINTN kFileInfoBuffer = 512;
// Profiles are small; a file beyond this is not one.
constexpr UINT64 kMaxProfileBytes = 16u << 20;

EFI_STATUS Truncate(EFI_FILE_PROTOCOL* file, UINT64 size) {
  alignas(8) UINT8 buffer[kFileInfoBuffer];
  UINTN infoSize = sizeof(buffer);
  RETURN_IF_ERROR(file->GetInfo(file, &EFI_FILE_INFO_ID, &infoSize, buffer));
  auto* info = reinterpret_cast<EFI_FILE_INFO*>(buffer);
  if (info->FileSize == size) return EFI_SUCCESS;
  info->FileSize = size;
  return file->SetInfo(file, &EFI_FILE_INFO_ID, infoSize, info);
}

}  // namespace

ProfileLoadResult LoadProfile(EFI_FILE_PROTOCOL* root, const CHAR16* path, PROFILE_SERIALIZER serializer) {
  EFI_FILE_PROTOCOL* opened = nullptr;
  if (root == nullptr || EFI_ERROR(root->Open(root, &opened, path, EFI_FILE_MODE_READ, 0))) {
    return ProfileLoadResult::NotOpened;
  }
  FileOwner file(opened);
  alignas(8) UINT8 infoBuffer[kFileInfoBuffer];
  UINTN infoSize = sizeof(infoBuffer);
  if (EFI_ERROR(file.Get()->GetInfo(file.Get(), &EFI_FILE_INFO_ID, &infoSize, infoBuffer))) {
    return ProfileLoadResult::ReadFailed;
  }
  const UINT64 size = reinterpret_cast<EFI_FILE_INFO*>(infoBuffer)->FileSize;
  if (size == 0 || size > kMaxProfileBytes) return ProfileLoadResult::ReadFailed;
  PoolPtr<UINT8> data;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, size, reinterpret_cast<void**>(data.Out())))) {
    return ProfileLoadResult::ReadFailed;
  }
  UINTN read = size;
  if (EFI_ERROR(file.Get()->Read(file.Get(), &read, data.Get())) || read != size) return ProfileLoadResult::ReadFailed;
  void* buffer = data.Get();
  switch (serializer(kProfileLoad, &read, &buffer)) {
    case 0:
      return ProfileLoadResult::Loaded;
    case -1:
      return ProfileLoadResult::Damaged;
    case -2:
      return ProfileLoadResult::OtherPlatform;
    case -3:
      return ProfileLoadResult::OtherCpuFamily;
    default:
      return ProfileLoadResult::Failed;
  }
}

ProfileWrite WriteWholeProfileFile(EFI_FILE_PROTOCOL* root, const CHAR16* path, const void* data, UINTN bytes) {
  if (data == nullptr || bytes == 0) return ProfileWrite::NothingToWrite;
  EFI_FILE_PROTOCOL* opened = nullptr;
  if (root == nullptr ||
      EFI_ERROR(root->Open(root, &opened, path, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0)) ||
      opened == nullptr) {
    return ProfileWrite::NotCreated;
  }
  FileOwner file(opened);
  UINTN written = bytes;
  if (EFI_ERROR(file.Get()->Write(file.Get(), &written, data)) || written != bytes) return ProfileWrite::Failed;
  if (EFI_ERROR(Truncate(file.Get(), bytes)) || EFI_ERROR(file.Get()->Flush(file.Get()))) return ProfileWrite::Failed;
  return ProfileWrite::Written;
}

ProfileWrite SaveProfile(EFI_FILE_PROTOCOL* root, const CHAR16* path, PROFILE_SERIALIZER serializer) {
  UINTN size = 0;
  void* buffer = nullptr;
  // The serializer's buffer is its own: it may be static, so it is not freed here.
  serializer(kProfileSave, &size, &buffer);
  return WriteWholeProfileFile(root, path, buffer, size);
}

CHAR16* BuildSettingsText(const EFI_TIME& now, std::span<const SettingLine> lines, UINTN* bytes) {
  if (lines.empty()) return nullptr;
  // Byte-order mark, the stamp and its line end, then each line with its line end.
  const UINTN chars = 1 + kStampChars + 2 + lines.size() * (kMaxLineChars + 2) + 1;
  CHAR16* text = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, chars * sizeof(CHAR16), reinterpret_cast<void**>(&text)))) {
    return nullptr;
  }
  UINTN at = 0;
  text[at++] = kByteOrderMark;
  at += FormatStringN(text + at, kStampChars, u"[%02d/%02d/%02d %02d:%02d:%02d]\r\n", INT64{now.Year}, INT64{now.Month},
                      INT64{now.Day}, INT64{now.Hour}, INT64{now.Minute}, INT64{now.Second});
  for (const SettingLine& line : lines) {
    const UINTN length = FormatStringN(text + at, kMaxLineChars + 1, u"%s [%s]", line.prompt, line.value);
    if (length == kFormatFailed) continue;
    at += length;
    text[at++] = u'\r';
    text[at++] = u'\n';
  }
  text[at] = 0;
  *bytes = at * sizeof(CHAR16);
  return text;
}
