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

namespace {

// The whole blocks that hold `size` bytes from `offset`, and where those bytes start in them.
struct FlashSpan {
  UINT64 firstBlock = 0;
  UINT64 skip = 0;
  UINT64 bytes = 0;
};

bool SpanOf(const FlashDisk& disk, UINT64 offset, UINT64 size, FlashSpan* span) {
  if (offset > disk.size || size > disk.size - offset || size == 0) return false;
  span->firstBlock = offset / disk.blockSize;
  span->skip = offset - span->firstBlock * disk.blockSize;
  span->bytes = (span->skip + size + disk.blockSize - 1) / disk.blockSize * disk.blockSize;
  return span->firstBlock * disk.blockSize + span->bytes <= disk.size;
}

EFI_STATUS ReadSpan(const FlashDisk& disk, const FlashSpan& span, void* buffer) {
  return disk.io->ReadBlocks(disk.io, disk.io->Media->MediaId, span.firstBlock, span.bytes, buffer);
}

}  // namespace

EFI_STATUS ReadFlash(const FlashDisk& disk, UINT64 offset, UINT64 size, PoolPtr<UINT8>* data) {
  FlashSpan span;
  if (!SpanOf(disk, offset, size, &span)) return EFI_INVALID_PARAMETER;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, span.bytes, reinterpret_cast<void**>(data->Out())));
  RETURN_IF_ERROR(ReadSpan(disk, span, data->Get()));
  memmove(data->Get(), data->Get() + span.skip, size);
  return EFI_SUCCESS;
}

EFI_STATUS ReadFlashStartToPages(const FlashDisk& disk, UINT64 size, void** data) {
  FlashSpan span;
  if (!SpanOf(disk, 0, size, &span)) return EFI_INVALID_PARAMETER;
  const UINTN pages = EfiPagesFor(span.bytes);
  EFI_PHYSICAL_ADDRESS address = 0;
  RETURN_IF_ERROR(gBS->AllocatePages(AllocateAnyPages, EfiBootServicesData, pages, &address));
  auto* buffer = reinterpret_cast<void*>(static_cast<UINTN>(address));
  const EFI_STATUS status = ReadSpan(disk, span, buffer);
  if (EFI_ERROR(status)) {
    IgnoreStatus(gBS->FreePages(address, pages));
    return status;
  }
  *data = buffer;
  return EFI_SUCCESS;
}
