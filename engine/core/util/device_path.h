#pragma once
// Device-path helpers. Every function that returns a path hands over a new pool buffer.

#include "platform/uefi/device_path.h"
#include "platform/uefi/types.h"

// Size including the end node; 0 for NULL. A node of type 0 or length 0 stops the walk.
UINTN DevPathSize(const EFI_DEVICE_PATH_PROTOCOL* path);
EFI_DEVICE_PATH_PROTOCOL* DevPathDup(const EFI_DEVICE_PATH_PROTOCOL* path);
EFI_DEVICE_PATH_PROTOCOL* DevPathAppend(const EFI_DEVICE_PATH_PROTOCOL* first, const EFI_DEVICE_PATH_PROTOCOL* second);
EFI_DEVICE_PATH_PROTOCOL* DevPathAppendNode(const EFI_DEVICE_PATH_PROTOCOL* path, const EFI_DEVICE_PATH_PROTOCOL* node);
// A file-path media node for fileName, behind the device path of deviceHandle when given.
EFI_DEVICE_PATH_PROTOCOL* DevPathForFile(EFI_HANDLE deviceHandle, const CHAR16* fileName);
// Whether `size` bytes hold a whole path: nodes of at least a header's length, each inside the
// bytes, up to an end node.
bool IsWellFormedDevicePath(const void* bytes, UINTN size);
// Whether the handle's path has a USB, USB-class or USB-WWID messaging node.
BOOLEAN IsUsbOrUsbClassDevice(EFI_HANDLE handle);
// A copy of the path without its last node; NULL for a path of one node or none.
EFI_DEVICE_PATH_PROTOCOL* DevPathWithoutLastNode(const EFI_DEVICE_PATH_PROTOCOL* path);
// The handle that carries `protocol` nearest the end of the path, or NULL.
EFI_HANDLE LocateProtocolOnPath(const EFI_GUID& protocol, const EFI_DEVICE_PATH_PROTOCOL* path);
// The handle of the whole disk under a partition: the partition's path shortened node by node
// until Block I/O is found on a handle that is no partition. The given handle when it is no
// partition or no such disk is found.
EFI_HANDLE GetDiskHandleOfPartition(EFI_HANDLE handle);

inline bool IsEndNode(const EFI_DEVICE_PATH_PROTOCOL* node) {
  return node->Type == device_path::kEnd && node->SubType == device_path::kEndEntire;
}
inline const EFI_DEVICE_PATH_PROTOCOL* NextNode(const EFI_DEVICE_PATH_PROTOCOL* node) {
  return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(reinterpret_cast<const UINT8*>(node) + node->NodeLength());
}
