#include "engine/core/util/device_path.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"

namespace {

constexpr UINTN kEndNodeSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);

void WriteEndNode(void* at) {
  auto* end = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(at);
  end->Type = device_path::kEnd;
  end->SubType = device_path::kEndEntire;
  end->Length[0] = kEndNodeSize;
  end->Length[1] = 0;
}

EFI_DEVICE_PATH_PROTOCOL* NewEndPath() {
  void* path = PoolAllocZero(kEndNodeSize);
  if (path != nullptr) WriteEndNode(path);
  return static_cast<EFI_DEVICE_PATH_PROTOCOL*>(path);
}

// The size of a path without its end node.
UINTN BodySize(const EFI_DEVICE_PATH_PROTOCOL* path) {
  const UINTN size = DevPathSize(path);
  return size >= kEndNodeSize ? size - kEndNodeSize : size;
}

}  // namespace

UINTN DevPathSize(const EFI_DEVICE_PATH_PROTOCOL* path) {
  if (path == nullptr) return 0;
  UINTN size = 0;
  for (const EFI_DEVICE_PATH_PROTOCOL* node = path;; node = NextNode(node)) {
    if (IsEndNode(node)) return size + kEndNodeSize;
    // A length shorter than a header would not advance the walk past this node.
    if (node->Type == 0 || node->NodeLength() < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return size;
    size += node->NodeLength();
  }
}

EFI_DEVICE_PATH_PROTOCOL* DevPathDup(const EFI_DEVICE_PATH_PROTOCOL* path) {
  const UINTN size = DevPathSize(path);
  if (size == 0) return nullptr;
  void* copy = PoolAlloc(size);
  if (copy != nullptr) memcpy(copy, path, size);
  return static_cast<EFI_DEVICE_PATH_PROTOCOL*>(copy);
}

EFI_DEVICE_PATH_PROTOCOL* DevPathAppend(const EFI_DEVICE_PATH_PROTOCOL* first, const EFI_DEVICE_PATH_PROTOCOL* second) {
  if (first == nullptr && second == nullptr) return NewEndPath();
  if (first == nullptr) return DevPathDup(second);
  if (second == nullptr) return DevPathDup(first);
  const UINTN firstBody = BodySize(first);
  const UINTN secondSize = DevPathSize(second);
  auto* joined = static_cast<UINT8*>(PoolAlloc(firstBody + secondSize));
  if (joined == nullptr) return nullptr;
  memcpy(joined, first, firstBody);
  memcpy(joined + firstBody, second, secondSize);
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(joined);
}

EFI_DEVICE_PATH_PROTOCOL* DevPathAppendNode(const EFI_DEVICE_PATH_PROTOCOL* path,
                                            const EFI_DEVICE_PATH_PROTOCOL* node) {
  if (node == nullptr) return path != nullptr ? DevPathDup(path) : NewEndPath();
  const UINTN body = path != nullptr ? BodySize(path) : 0;
  const UINTN nodeLength = node->NodeLength();
  auto* joined = static_cast<UINT8*>(PoolAlloc(body + nodeLength + kEndNodeSize));
  if (joined == nullptr) return nullptr;
  if (body != 0) memcpy(joined, path, body);
  memcpy(joined + body, node, nodeLength);
  WriteEndNode(joined + body + nodeLength);
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(joined);
}

EFI_DEVICE_PATH_PROTOCOL* DevPathForFile(EFI_HANDLE deviceHandle, const CHAR16* fileName) {
  const UINTN nameSize = StringSize(fileName);
  const UINTN nodeLength = nameSize + sizeof(EFI_DEVICE_PATH_PROTOCOL);
  auto* file = static_cast<UINT8*>(PoolAllocZero(nodeLength + kEndNodeSize));
  if (file == nullptr) return nullptr;
  auto* node = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(file);
  node->Type = device_path::kMedia;
  node->SubType = device_path::kMediaFilePath;
  node->Length[0] = static_cast<UINT8>(nodeLength & 0xFF);
  node->Length[1] = static_cast<UINT8>(nodeLength >> 8);
  memcpy(file + sizeof(EFI_DEVICE_PATH_PROTOCOL), fileName, nameSize);
  WriteEndNode(file + nodeLength);
  if (deviceHandle == nullptr) return node;

  auto* devicePath = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(deviceHandle);
  EFI_DEVICE_PATH_PROTOCOL* joined = DevPathAppend(devicePath, node);
  IgnoreStatus(FreePoolAndClear(&file));
  return joined;
}

bool IsWellFormedDevicePath(const void* bytes, UINTN size) { return BoundedDevicePathSize(bytes, size) != 0; }

BOOLEAN IsUsbOrUsbClassDevice(EFI_HANDLE handle) {
  const auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handle);
  if (path == nullptr) return FALSE;
  for (const EFI_DEVICE_PATH_PROTOCOL* node = path; node->Type != device_path::kEnd; node = NextNode(node)) {
    if (node->NodeLength() < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return FALSE;
    if (node->Type == device_path::kMessaging &&
        (node->SubType == device_path::kMessagingUsb || node->SubType == device_path::kMessagingUsbClass ||
         node->SubType == device_path::kMessagingUsbWwid)) {
      return TRUE;
    }
  }
  return FALSE;
}

EFI_DEVICE_PATH_PROTOCOL* DevPathWithoutLastNode(const EFI_DEVICE_PATH_PROTOCOL* path) {
  if (path == nullptr) return nullptr;
  const EFI_DEVICE_PATH_PROTOCOL* last = nullptr;
  for (const auto* node = path; !IsEndNode(node); node = NextNode(node)) {
    if (node->NodeLength() < 4) return nullptr;
    last = node;
  }
  if (last == nullptr || last == path) return nullptr;
  auto* copy = DevPathDup(path);
  if (copy == nullptr) return nullptr;
  auto* end = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(
      reinterpret_cast<UINT8*>(copy) + (reinterpret_cast<const UINT8*>(last) - reinterpret_cast<const UINT8*>(path)));
  *end = {device_path::kEnd, device_path::kEndEntire, {4, 0}};
  return copy;
}

EFI_HANDLE LocateProtocolOnPath(const EFI_GUID& protocol, const EFI_DEVICE_PATH_PROTOCOL* path) {
  auto* remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL*>(path);
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(gBS->LocateDevicePath(&protocol, &remaining, &handle))) return nullptr;
  return handle;
}

namespace {

bool IsPartition(EFI_HANDLE handle) {
  auto* block = HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(handle);
  return block != nullptr && block->Media != nullptr && block->Media->LogicalPartition;
}

}  // namespace

EFI_HANDLE GetDiskHandleOfPartition(EFI_HANDLE handle) {
  if (!IsPartition(handle)) return handle;
  auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handle);
  if (path == nullptr) return handle;
  EFI_HANDLE found = handle;
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> current(DevPathDup(path));
  while (current && IsPartition(found)) {
    PoolPtr<EFI_DEVICE_PATH_PROTOCOL> shorter(DevPathWithoutLastNode(current.Get()));
    if (!shorter) break;
    EFI_HANDLE next = LocateProtocolOnPath(EFI_BLOCK_IO_PROTOCOL::kGuid, shorter.Get());
    if (next == nullptr || HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(next) == nullptr) break;
    found = next;
    current = std::move(shorter);
  }
  return IsPartition(found) ? handle : found;
}
