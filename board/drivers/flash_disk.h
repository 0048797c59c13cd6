#pragma once
// The emulated flash chip: the raw disk whose first block starts the setup volume.

#include "platform/base/owners.h"
#include "platform/uefi/block_io.h"

// The firmware's volumes lie in the chip's first 8 MiB; what follows is the board's own
// (the capsule staging area). An update writes only the firmware's part.
inline constexpr UINT64 kFlashFirmwareRegion = 8ull << 20;

struct FlashDisk {
  EFI_BLOCK_IO_PROTOCOL* io = nullptr;
  UINT64 blockSize = 0;
  UINT64 size = 0;
  UINT64 volumeLength = 0;
};

bool FindFlashDisk(FlashDisk* found);

// `size` bytes from `offset` of the chip into a new pool buffer (read as whole blocks).
EFI_STATUS ReadFlash(const FlashDisk& disk, UINT64 offset, UINT64 size, PoolPtr<UINT8>* data);
// The chip's first `size` bytes into new pages, for a read of megabytes: the firmware hands out
// a pool block that large many times slower than the same pages.
EFI_STATUS ReadFlashStartToPages(const FlashDisk& disk, UINT64 size, void** data);
