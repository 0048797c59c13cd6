#include "board/drivers/flash_update.h"

#include <string.h>

#include "board/drivers/flash_disk.h"
#include "build_settings.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"

namespace {

// Written in pieces of this size, with a progress call after each.
constexpr UINTN kWriteChunk = 256 * 1024;
constexpr UINT16 kUpdateVolumeAlignment = 4096;

void CopyField(char* to, size_t size, const char* from) {
  memset(to, 0, size);
  strncpy(to, from, size - 1);
}

// Text fields of an identity always end within their arrays.
bool FieldsTerminated(const FlashIdentity& identity) {
  return memchr(identity.model, 0, sizeof(identity.model)) != nullptr &&
         memchr(identity.versionMajor, 0, sizeof(identity.versionMajor)) != nullptr &&
         memchr(identity.versionMinor, 0, sizeof(identity.versionMinor)) != nullptr &&
         memchr(identity.date, 0, sizeof(identity.date)) != nullptr;
}

// The bytes an image may fill: the firmware's region, or the whole chip when it is smaller.
UINT64 FirmwareRegionSize(const FlashDisk& disk) {
  return disk.size < kFlashFirmwareRegion ? disk.size : kFlashFirmwareRegion;
}

struct FlashDriver {
  FLASH_UPDATE_PROTOCOL protocol{};
  FLASH_UPDATE_INFO info{};
  UINT32 modeWord = 0;
  UINT32 remaining = 0;
  FlashIdentity shown{};
};
FlashDriver gDriver;

void Show(const FlashIdentity& identity) {
  gDriver.shown = identity;
  gDriver.info.model = gDriver.shown.model;
  gDriver.info.versionMajor = gDriver.shown.versionMajor;
  gDriver.info.versionMinor = gDriver.shown.versionMinor;
  gDriver.info.date = gDriver.shown.date;
}

EFI_STATUS Refuse(const char* why) {
  gDriver.info.errorText = why;
  return EFI_INCOMPATIBLE_VERSION;
}

// Checks an image in memory; on success *identity describes it. The capsule fields say how
// long the image is: nothing past them is read before they have been checked.
EFI_STATUS CheckFlashImage(const void* image, FlashIdentity* identity, const FlashDisk* disk) {
  if (image == nullptr) return Refuse("No image was given");
  FlashCapsuleFields fields;
  memcpy(&fields, image, sizeof(fields));
  if (fields.guid != kFlashCapsuleGuid) return Refuse("The image has no capsule header");
  if (fields.headerSize != kFlashHeaderSize || fields.imageOffset != kFlashHeaderSize ||
      fields.imageSize <= kFlashHeaderSize) {
    return Refuse("The image's capsule header is not this board's");
  }
  memcpy(identity, static_cast<const UINT8*>(image) + kFlashIdentityOffset, sizeof(*identity));
  if (memcmp(identity->magic, kFlashIdentityMagic, sizeof(kFlashIdentityMagic)) != 0 || !FieldsTerminated(*identity)) {
    return Refuse("The image does not name its firmware");
  }
  if (strcmp(identity->model, kBoardModel) != 0) return Refuse("The image is for another board model");
  if (identity->contentsLength != fields.imageSize - kFlashHeaderSize) return Refuse("The image's length is wrong");
  if (disk != nullptr && identity->contentsLength > FirmwareRegionSize(*disk)) {
    return Refuse("The image is larger than the flash");
  }
  UINT32 crc = 0;
  const UINT8* contents = static_cast<const UINT8*>(image) + kFlashHeaderSize;
  if (EFI_ERROR(gBS->CalculateCrc32(contents, identity->contentsLength, &crc)) || crc != identity->contentsCrc32) {
    return Refuse("The image's checksum is wrong");
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CheckImage(const void* image, FLASH_UPDATE_PROGRESS, UINTN, FLASH_UPDATE_PROTOCOL*) {
  FlashIdentity identity;
  RETURN_IF_ERROR(CheckFlashImage(image, &identity, nullptr));
  Show(identity);
  // Callers take the counter's value before the write as its total.
  gDriver.remaining = identity.contentsLength;
  gDriver.info.errorText = "";
  return EFI_SUCCESS;
}

// Writes whole blocks; the last one is filled up with erased bytes.
EFI_STATUS WriteContents(const FlashDisk& disk, const UINT8* contents, UINT32 length, FLASH_UPDATE_PROGRESS progress) {
  const UINT64 rounded = (length + disk.blockSize - 1) / disk.blockSize * disk.blockSize;
  PoolPtr<UINT8> chunk;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, kWriteChunk, reinterpret_cast<void**>(chunk.Out())));
  gDriver.remaining = length;
  for (UINT64 offset = 0; offset < rounded; offset += kWriteChunk) {
    const UINT64 bytes = rounded - offset < kWriteChunk ? rounded - offset : kWriteChunk;
    const UINT64 present = offset >= length ? 0 : (length - offset < bytes ? length - offset : bytes);
    memset(chunk.Get(), 0xFF, bytes);
    memcpy(chunk.Get(), contents + offset, present);
    const EFI_STATUS status =
        disk.io->WriteBlocks(disk.io, disk.io->Media->MediaId, offset / disk.blockSize, bytes, chunk.Get());
    if (EFI_ERROR(status)) return status;
    gDriver.remaining = static_cast<UINT32>(length - offset - present);
    if (progress != nullptr) progress();
  }
  RETURN_IF_ERROR(disk.io->FlushBlocks(disk.io));
  // Read back what was written: a chip that took the write but kept old bytes is a failure.
  for (UINT64 offset = 0; offset < length; offset += kWriteChunk) {
    const UINT64 bytes = rounded - offset < kWriteChunk ? rounded - offset : kWriteChunk;
    RETURN_IF_ERROR(disk.io->ReadBlocks(disk.io, disk.io->Media->MediaId, offset / disk.blockSize, bytes, chunk.Get()));
    const UINT64 present = length - offset < bytes ? length - offset : bytes;
    if (memcmp(chunk.Get(), contents + offset, present) != 0) return EFI_DEVICE_ERROR;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UpdateFirmware(const void* image, FLASH_UPDATE_PROGRESS progress, UINTN, FLASH_UPDATE_PROTOCOL*) {
  FlashDisk disk;
  if (!FindFlashDisk(&disk)) return Refuse("The flash chip was not found");
  FlashIdentity identity;
  RETURN_IF_ERROR(CheckFlashImage(image, &identity, &disk));
  if (disk.io->Media->ReadOnly) return Refuse("Flash write failed: the chip is write-protected");
  const EFI_STATUS status =
      WriteContents(disk, static_cast<const UINT8*>(image) + kFlashHeaderSize, identity.contentsLength, progress);
  if (status == EFI_WRITE_PROTECTED) return Refuse("Flash write failed: the chip is write-protected");
  if (EFI_ERROR(status)) return Refuse("Flash write failed");
  gDriver.info.errorText = "";
  return EFI_SUCCESS;
}

}  // namespace

bool ReadFlashIdentity(FlashIdentity* identity) {
  FlashDisk disk;
  if (!FindFlashDisk(&disk)) return false;
  const UINT64 at = (disk.volumeLength + kUpdateVolumeAlignment - 1) / kUpdateVolumeAlignment * kUpdateVolumeAlignment +
                    kIdentityInUpdateVolume;
  PoolPtr<UINT8> bytes;
  if (EFI_ERROR(ReadFlash(disk, at, sizeof(FlashIdentity), &bytes))) return false;
  memcpy(identity, bytes.Get(), sizeof(*identity));
  return memcmp(identity->magic, kFlashIdentityMagic, sizeof(kFlashIdentityMagic)) == 0 && FieldsTerminated(*identity);
}

FlashIdentity BuiltFlashIdentity() {
  FlashIdentity identity{};
  // The build's version is one string ("1.00"); its two parts are split at the dot.
  memcpy(identity.magic, kFlashIdentityMagic, sizeof(identity.magic));
  CopyField(identity.model, sizeof(identity.model), kBoardModel);
  const char* dot = strchr(kFirmwareVersion, '.');
  const size_t majorLength = dot != nullptr ? static_cast<size_t>(dot - kFirmwareVersion) : strlen(kFirmwareVersion);
  CopyField(identity.versionMajor,
            majorLength + 1 < sizeof(identity.versionMajor) ? majorLength + 1 : sizeof(identity.versionMajor),
            kFirmwareVersion);
  CopyField(identity.versionMinor, sizeof(identity.versionMinor), dot != nullptr ? dot + 1 : "");
  CopyField(identity.date, sizeof(identity.date), kFirmwareDate);
  return identity;
}

EFI_STATUS InstallFlashUpdate(EFI_HANDLE* handle, const FlashIdentity* running) {
  const FlashIdentity identity = running != nullptr ? *running : BuiltFlashIdentity();
  gDriver.info.modeWord = &gDriver.modeWord;
  gDriver.info.remaining = &gDriver.remaining;
  gDriver.info.errorText = "";
  Show(identity);
  gDriver.protocol = {1, &gDriver.info, UpdateFirmware, CheckImage};
  return gBS->InstallProtocolInterface(handle, &FLASH_UPDATE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gDriver.protocol);
}
