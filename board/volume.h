#pragma once
// Where the board keeps the setup volume: an emulated flash chip, which QEMU presents as a raw
// virtio disk whose first bytes are the volume. The updater rewrites the same disk.

#include <optional>
#include <span>

#include "platform/uefi/types.h"

// Reads the whole volume into pages that stay allocated: the DXE core dispatches from it in
// place.
EFI_STATUS LoadSetupVolume(void** volume, UINTN* size);

// The volume's length when a disk of `diskSize` bytes starts with a volume header (its first
// block given), else nothing.
std::optional<UINT64> VolumeLength(std::span<const UINT8> firstBlock, UINT64 diskSize);
