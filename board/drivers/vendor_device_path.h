#pragma once
// The device path of a board driver's own handle: one vendor node naming it, then the end.

#include "platform/uefi/device_path.h"

#pragma pack(push, 1)
struct VendorDevicePath {
  EFI_DEVICE_PATH_PROTOCOL vendor;
  EFI_GUID guid;
  EFI_DEVICE_PATH_PROTOCOL end;
};
#pragma pack(pop)
static_assert(sizeof(VendorDevicePath) == 24);

constexpr VendorDevicePath MakeVendorDevicePath(const EFI_GUID& guid) {
  constexpr UINT8 kVendorSubType = 4;
  return {
      {device_path::kHardware, kVendorSubType, {20, 0}}, guid, {device_path::kEnd, device_path::kEndEntire, {4, 0}}};
}
