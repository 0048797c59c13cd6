/*
 * Walks binary device paths node by node and builds new ones in the same layout.
 * DevicePathNodeOffsets does the walking and the checking; DevicePathBytes relies on its last
 * offset to know where the path stops. The builder appends whole nodes to one byte vector, so its
 * output can be read back by the walkers once End has been added.
 */
#include "tests/fake/device_paths.h"

#include <string.h>

namespace {
// No path the product builds comes near this; a longer walk means a missing end node.
constexpr size_t kLongestPath = 64 * 1024;
}  // namespace

std::optional<std::vector<size_t>> DevicePathNodeOffsets(const EFI_DEVICE_PATH_PROTOCOL* path) {
  if (path == nullptr) return std::nullopt;
  const auto* bytes = reinterpret_cast<const UINT8*>(path);
  std::vector<size_t> offsets;
  size_t offset = 0;
  for (;;) {
    offsets.push_back(offset);
    EFI_DEVICE_PATH_PROTOCOL node;
    // The header is copied out because a node may start at an address that is not aligned for the
    // structure.
    memcpy(&node, bytes + offset, sizeof(node));
    // The subtype is not looked at, so the end of an instance stops the walk just as the end of
    // the whole path does.
    if (node.Type == device_path::kEnd) return offsets;
    // A length below the header size, zero included, could not lead to a following node and might
    // keep the walk in place for ever.
    if (node.NodeLength() < sizeof(node) || offset + node.NodeLength() > kLongestPath) return std::nullopt;
    offset += node.NodeLength();
  }
}

std::optional<std::vector<UINT8>> DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL* path) {
  const auto offsets = DevicePathNodeOffsets(path);
  if (!offsets) return std::nullopt;
  const auto* bytes = reinterpret_cast<const UINT8*>(path);
  // The last offset is that of the end node, and so the byte count before it. A volume node and a
  // file node of 20 bytes each give offsets 0, 20, 40 and a result of 40 bytes.
  return std::vector<UINT8>(bytes, bytes + offsets->back());
}

DevicePathBuilder& DevicePathBuilder::Node(UINT8 type, UINT8 subType, const void* payload, size_t size) {
  const size_t length = sizeof(EFI_DEVICE_PATH_PROTOCOL) + size;
  bytes_.push_back(type);
  bytes_.push_back(subType);
  // The length covers header and payload and is stored low byte first: a GUID payload gives 4 + 16
  // = 20, stored as 14 00.
  bytes_.push_back(static_cast<UINT8>(length));
  bytes_.push_back(static_cast<UINT8>(length >> 8));
  const auto* data = static_cast<const UINT8*>(payload);
  bytes_.insert(bytes_.end(), data, data + size);
  return *this;
}

DevicePathBuilder& DevicePathBuilder::FirmwareVolume(const EFI_GUID& volume) {
  return Node(device_path::kMedia, device_path::kMediaFwVol, &volume, sizeof(volume));
}

DevicePathBuilder& DevicePathBuilder::FirmwareFile(const EFI_GUID& file) {
  return Node(device_path::kMedia, device_path::kMediaFwVolFile, &file, sizeof(file));
}

DevicePathBuilder& DevicePathBuilder::End() { return Node(device_path::kEnd, device_path::kEndEntire, nullptr, 0); }
