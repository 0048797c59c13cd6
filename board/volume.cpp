#include "board/volume.h"

#include <string.h>

#include "platform/base/byte_reader.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"

namespace {

// The firmware volume header (PI 1.8, volume 3, section 3.2.1) as far as the board needs it.
constexpr size_t kSignatureOffset = 40;
constexpr size_t kLengthOffset = 32;
constexpr size_t kHeaderSize = 56;
constexpr UINT32 kSignature = 0x4856465F;  // "_FVH"
constexpr UINT64 kMaxVolume = 64ull << 20;

}  // namespace

std::optional<UINT64> VolumeLength(std::span<const UINT8> firstBlock, UINT64 diskSize) {
  ByteReader reader(firstBlock);
  const auto header = reader.Window(0, kHeaderSize);
  if (!header) return std::nullopt;
  ByteReader fields = *header;
  fields.Seek(kSignatureOffset);
  if (fields.Read<UINT32>() != kSignature) return std::nullopt;
  fields.Seek(kLengthOffset);
  const auto length = fields.Read<UINT64>();
  if (!length || *length < kHeaderSize || *length > diskSize || *length > kMaxVolume) return std::nullopt;
  return length;
}

namespace {

EFI_STATUS ReadVolume(EFI_BLOCK_IO_PROTOCOL* disk, void** volume, UINTN* size) {
  const EFI_BLOCK_IO_MEDIA* media = disk->Media;
  const UINT64 blockSize = media->BlockSize;
  if (blockSize == 0 || blockSize > 0x10000) return EFI_UNSUPPORTED;
  const UINT64 diskSize = (media->LastBlock + 1) * blockSize;

  PoolPtr<UINT8> first;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, blockSize, reinterpret_cast<void**>(first.Out())));
  RETURN_IF_ERROR(disk->ReadBlocks(disk, media->MediaId, 0, blockSize, first.Get()));
  const auto length = VolumeLength({first.Get(), blockSize}, diskSize);
  if (!length) return EFI_NOT_FOUND;

  // Whole blocks are read; the volume is the first `length` bytes of them.
  const UINT64 rounded = (*length + blockSize - 1) / blockSize * blockSize;
  void* buffer = nullptr;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, rounded, &buffer));
  const EFI_STATUS status = disk->ReadBlocks(disk, media->MediaId, 0, rounded, buffer);
  if (EFI_ERROR(status)) {
    IgnoreStatus(gBS->FreePool(buffer));
    return status;
  }
  *volume = buffer;
  *size = *length;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS LoadSetupVolume(void** volume, UINTN* size) {
  PoolPtr<EFI_HANDLE> handles;
  UINTN count = 0;
  RETURN_IF_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_BLOCK_IO_PROTOCOL::kGuid, nullptr, &count, handles.Out()));
  for (UINTN i = 0; i < count; ++i) {
    auto* disk = HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(handles.Get()[i]);
    if (disk == nullptr || disk->Media == nullptr || !disk->Media->MediaPresent || disk->Media->LogicalPartition) {
      continue;
    }
    if (!EFI_ERROR(ReadVolume(disk, volume, size))) return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}
