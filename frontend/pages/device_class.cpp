#include "frontend/pages/device_class.h"

#include "engine/core/boot/boot_options.h"
#include "frontend/layout/node_ids.h"
#include "platform/base/byte_reader.h"

namespace {

constexpr UINT8 kBbsType = 5;
constexpr UINT8 kBbsSubType = 1;
constexpr UINT8 kMediaType = 4;
constexpr UINT8 kCdRomSubType = 2;
constexpr UINT16 kBbsFloppy = 1;
constexpr UINT16 kBbsCdRom = 3;
constexpr UINT16 kBbsUsb = 5;

}  // namespace

BOOT_DEVICE_CLASS DeviceClassOfPath(std::span<const UINT8> path) {
  ByteReader reader(path);
  const auto type = reader.Read<UINT8>();
  const auto subType = reader.Read<UINT8>();
  const auto length = reader.Read<UINT16>();
  if (!type || !subType || !length || *length < 4 || *length > path.size()) return BOOT_DEVICE_CLASS::HardDisk;
  if (*type == kMediaType && *subType == kCdRomSubType) return BOOT_DEVICE_CLASS::OpticalDisc;
  if (*type != kBbsType || *subType != kBbsSubType) return BOOT_DEVICE_CLASS::HardDisk;
  // The BBS device type follows the header; a node too short to hold it says nothing.
  const auto deviceType = *length >= 6 ? reader.Read<UINT16>() : std::nullopt;
  if (!deviceType) return BOOT_DEVICE_CLASS::HardDisk;
  switch (*deviceType) {
    case kBbsFloppy:
      return BOOT_DEVICE_CLASS::Floppy;
    case kBbsCdRom:
      return BOOT_DEVICE_CLASS::OpticalDisc;
    case kBbsUsb:
      return BOOT_DEVICE_CLASS::Usb;
    default:
      return BOOT_DEVICE_CLASS::HardDisk;
  }
}

BOOT_DEVICE_CLASS GetBootOptionDeviceClass(UINT16 optionNumber) {
  const BOOT_OPTION_RECORD* option = FindBootOption(optionNumber);
  if (option == nullptr || option->DevicePath == nullptr) return BOOT_DEVICE_CLASS::HardDisk;
  return DeviceClassOfPath({reinterpret_cast<const UINT8*>(option->DevicePath), option->DevicePathSize});
}

UINT32 BootEntryNodeId(BOOT_DEVICE_CLASS deviceClass) {
  switch (deviceClass) {
    case BOOT_DEVICE_CLASS::Floppy:
      return boot_node::Floppy;
    case BOOT_DEVICE_CLASS::OpticalDisc:
      return boot_node::OpticalDisc;
    case BOOT_DEVICE_CLASS::Usb:
      return boot_node::Usb;
    case BOOT_DEVICE_CLASS::HardDisk:
      break;
  }
  return boot_node::HardDisk;
}
