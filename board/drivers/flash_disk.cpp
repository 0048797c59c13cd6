#include "board/drivers/flash_disk.h"

#include <string.h>

#include "board/volume.h"
#include "platform/runtime/services.h"

bool FindFlashDisk(FlashDisk* found) {
  PoolPtr<EFI_HANDLE> handles;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_BLOCK_IO_PROTOCOL::kGuid, nullptr, &count, handles.Out()))) {
    return false;
  }
  for (UINTN i = 0; i < count; ++i) {
    auto* disk = HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(handles.Get()[i]);
    if (disk == nullptr || disk->Media == nullptr || !disk->Media->MediaPresent || disk->Media->LogicalPartition) {
      continue;
    }
    const UINT64 blockSize = disk->Media->BlockSize;
    if (blockSize == 0 || blockSize > 0x10000) continue;
    PoolPtr<UINT8> first;
    if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, blockSize, reinterpret_cast<void**>(first.Out())))) continue;
    if (EFI_ERROR(disk->ReadBlocks(disk, disk->Media->MediaId, 0, blockSize, first.Get()))) continue;
    const UINT64 size = (disk->Media->LastBlock + 1) * blockSize;
    const auto length = VolumeLength({first.Get(), blockSize}, size);
    if (!length) continue;
    *found = {disk, blockSize, size, *length};
    return true;
  }
  return false;
}

EFI_STATUS ReadFlash(const FlashDisk& disk, UINT64 offset, UINT64 size, PoolPtr<UINT8>* data) {
  if (offset > disk.size || size > disk.size - offset || size == 0) return EFI_INVALID_PARAMETER;
  const UINT64 firstBlock = offset / disk.blockSize;
  const UINT64 skip = offset - firstBlock * disk.blockSize;
  const UINT64 bytes = (skip + size + disk.blockSize - 1) / disk.blockSize * disk.blockSize;
  if (firstBlock * disk.blockSize + bytes > disk.size) return EFI_INVALID_PARAMETER;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, bytes, reinterpret_cast<void**>(data->Out())));
  RETURN_IF_ERROR(disk.io->ReadBlocks(disk.io, disk.io->Media->MediaId, firstBlock, bytes, data->Get()));
  memmove(data->Get(), data->Get() + skip, size);
  return EFI_SUCCESS;
}
