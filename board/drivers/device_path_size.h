#pragma once
// The size of a device path that the board did not build itself, walked within a bound.

#include "platform/base/byte_reader.h"
#include "platform/uefi/device_path.h"

// Size including the end node; 0 for a path with a node shorter than its header or without an
// end node within `limit` bytes.
inline UINTN BoundedDevicePathSize(const EFI_DEVICE_PATH_PROTOCOL* path, UINTN limit) {
  ByteReader reader(path, limit);
  UINTN size = 0;
  while (auto node = reader.Peek<EFI_DEVICE_PATH_PROTOCOL>()) {
    if (node->NodeLength() < sizeof(EFI_DEVICE_PATH_PROTOCOL) || !reader.Skip(node->NodeLength())) return 0;
    size += node->NodeLength();
    if (node->Type == device_path::kEnd && node->SubType == device_path::kEndEntire) return size;
  }
  return 0;
}
