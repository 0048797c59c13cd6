// The download's last steps: the archive's first member inflated and checked, and the result
// (or the archive itself) written to the root of every USB drive.

#include <string.h>

#include "engine/core/util/memory.h"
#include "platform/base/owners.h"
#include "platform/runtime/debug.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/file.h"
#include "update/net/http_state.h"
#include "update/net/net_debug.h"
#include "update/net/zip_member.h"

namespace {

constexpr CHAR16 kArchiveFileName[] = u"\\Download.zip";

// Only a drive on a USB port of a root-bridge PCI device: ACPI, PCI, then USB.
bool IsUsbDrive(EFI_HANDLE handle) {
  auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handle);
  if (path == nullptr) return false;
  constexpr UINT8 kAcpiDevice = 1;
  constexpr UINT8 kHardwarePci = 1;
  const UINT8 expected[][2] = {{device_path::kAcpi, kAcpiDevice},
                               {device_path::kHardware, kHardwarePci},
                               {device_path::kMessaging, device_path::kMessagingUsb}};
  const auto* node = reinterpret_cast<const UINT8*>(path);
  for (const auto& want : expected) {
    const auto* header = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(node);
    if (header->Type != want[0] || header->SubType != want[1] || header->NodeLength() < 4) return false;
    node += header->NodeLength();
  }
  return true;
}

// An older, longer file of the same name would keep its tail behind a plain write: it goes
// first.
EFI_STATUS WriteFresh(EFI_FILE_PROTOCOL* root, const CHAR16* name, const UINT8* data, UINTN size) {
  EFI_FILE_PROTOCOL* existing = nullptr;
  if (!EFI_ERROR(root->Open(root, &existing, name, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) {
    // Delete closes the file whatever it answers.
    RETURN_IF_ERROR(existing->Delete(existing));
  }
  FileOwner file;
  RETURN_IF_ERROR(
      root->Open(root, file.Out(), name, EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0));
  UINTN written = size;
  RETURN_IF_ERROR(file->Write(file.Get(), &written, data));
  return written == size ? EFI_SUCCESS : EFI_VOLUME_FULL;
}

}  // namespace

EFI_STATUS Unzip_File(HttpState* http) {
  DebugPrint("Unzip ROM \n");
  const auto member = zip::ReadFirstMember({http->download.Get(), http->downloadSize});
  if (!member) {
    DebugPrint("Zip header does not fit the download\n");
    return EFI_CRC_ERROR;
  }
  PoolPtr<UINT8> output(static_cast<UINT8*>(PoolAlloc(member->uncompressedSize)));
  if (!output) return EFI_OUT_OF_RESOURCES;
  DebugPrint("puff \n");
  const bool inflated = zip::Inflate(*member, {output.Get(), member->uncompressedSize});
  DebugPrint("puff2 \n");
  UINT32 crc = 0;
  if (!inflated || EFI_ERROR(gBS->CalculateCrc32(output.Get(), member->uncompressedSize, &crc)) ||
      crc != member->crc32) {
    DebugPrint("Check CRC32 error: %x != %x\n", member->crc32, crc);
    return EFI_CRC_ERROR;
  }
  DebugPrint("Check CRC32 ok!!\n");
  http->rom = std::move(output);
  http->romSize = member->uncompressedSize;
  // A name that is not safe to write leaves the image unwritten, never renamed.
  const auto name = zip::SafeFileName(member->name);
  memset(http->outFileName, 0, sizeof(http->outFileName));
  if (name) {
    static_assert(sizeof(name->text) <= sizeof(http->outFileName));
    memcpy(http->outFileName, name->text, sizeof(name->text));
  } else {
    DebugPrint("Zip member name is not written to a drive\n");
  }
  return EFI_SUCCESS;
}

EFI_STATUS CopyFileToUSB(HttpState* http, BOOLEAN unzipped) {
  DebugPrint("CopyFileToUSB\n");
  const CHAR16* name = unzipped ? http->outFileName : kArchiveFileName;
  if (name[0] == 0) return EFI_INVALID_PARAMETER;
  const UINT8* data = unzipped ? http->rom.Get() : http->download.Get();
  const UINTN size = unzipped ? http->romSize : http->downloadSize;
  if (data == nullptr) return EFI_NOT_READY;
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles;
  EFI_STATUS status =
      gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, nullptr, &count, handles.Out());
  if (EFI_ERROR(status)) return status;
  for (UINTN i = 0; i < count; ++i) {
    auto* fileSystem = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(handles.Get()[i]);
    if (fileSystem == nullptr || !IsUsbDrive(handles.Get()[i])) continue;
    FileOwner root;
    status = fileSystem->OpenVolume(fileSystem, root.Out());
    if (EFI_ERROR(status)) continue;
    status = WriteFresh(root.Get(), name, data, size);
    if (EFI_ERROR(status)) DebugPrint("Copy to drive %d failed: %s\n", static_cast<int>(i), StatusName(status));
  }
  return status;
}
