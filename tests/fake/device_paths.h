#pragma once
// Device paths as the fakes build and compare them: plain byte strings of whole nodes.

#include <optional>
#include <vector>

#include "platform/uefi/device_path.h"

// The bytes of a path's first instance, without its end node; nothing when a node is
// malformed or the path runs on without end.
std::optional<std::vector<UINT8>> DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL* path);
// Offsets at which the nodes of a path's first instance begin, and the end node's offset.
std::optional<std::vector<size_t>> DevicePathNodeOffsets(const EFI_DEVICE_PATH_PROTOCOL* path);

// A path under construction; `Data()` stays valid while the builder lives and is unchanged.
class DevicePathBuilder {
 public:
  DevicePathBuilder& Node(UINT8 type, UINT8 subType, const void* payload, size_t size);
  DevicePathBuilder& FirmwareVolume(const EFI_GUID& volume);
  DevicePathBuilder& FirmwareFile(const EFI_GUID& file);
  // Ends the path; further nodes are a fault.
  DevicePathBuilder& End();
  EFI_DEVICE_PATH_PROTOCOL* Data() { return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bytes_.data()); }
  const std::vector<UINT8>& Bytes() const { return bytes_; }

 private:
  std::vector<UINT8> bytes_;
};
