#include "engine/core/boot/usb_match.h"

#include <string.h>

#include "platform/base/owners.h"

namespace {

constexpr UINT16 kAnyId = 0xFFFF;
constexpr UINT8 kAnyClass = 0xFF;

bool FieldMatches(UINT16 wanted, UINT16 actual) { return wanted == kAnyId || wanted == actual; }
bool FieldMatches(UINT8 wanted, UINT8 actual) { return wanted == kAnyClass || wanted == actual; }

// The device's serial string in the first language it supports; NULL when it has none.
CHAR16* ReadSerialString(EFI_USB_IO_PROTOCOL* usb, UINT8 stringIndex) {
  if (stringIndex == 0) return nullptr;
  UINT16* languages = nullptr;
  UINT16 tableSize = 0;
  auto getLanguages = reinterpret_cast<UsbGetSupportedLanguagesFunction>(usb->UsbGetSupportedLanguages);
  if (EFI_ERROR(getLanguages(usb, &languages, &tableSize)) || languages == nullptr || tableSize < sizeof(UINT16)) {
    return nullptr;
  }
  CHAR16* serial = nullptr;
  auto getString = reinterpret_cast<UsbGetStringDescriptorFunction>(usb->UsbGetStringDescriptor);
  if (EFI_ERROR(getString(usb, languages[0], stringIndex, &serial))) return nullptr;
  return serial;
}

bool WwidMatches(EFI_USB_IO_PROTOCOL* usb, const USB_DEVICE_DESCRIPTOR& device, const EFI_DEVICE_PATH_PROTOCOL* node) {
  if (node->NodeLength() < sizeof(USB_WWID_DEVICE_PATH)) return false;
  USB_WWID_DEVICE_PATH wwid;
  memcpy(&wwid, node, sizeof(wwid));
  if (wwid.VendorId != device.IdVendor || wwid.ProductId != device.IdProduct) return false;
  const UINTN serialChars = (node->NodeLength() - sizeof(USB_WWID_DEVICE_PATH)) / sizeof(CHAR16);
  const auto* serial = reinterpret_cast<const UINT8*>(node) + sizeof(USB_WWID_DEVICE_PATH);
  PoolPtr<CHAR16> actual(ReadSerialString(usb, device.StrSerialNumber));
  // A serial of only its terminator is empty too.
  CHAR16 first = 0;
  if (serialChars != 0) memcpy(&first, serial, sizeof(first));
  if (serialChars == 0 || first == 0) return actual.Get() == nullptr;
  if (actual.Get() == nullptr) return false;
  for (UINTN i = 0; i < serialChars; ++i) {
    CHAR16 wanted;
    memcpy(&wanted, serial + i * sizeof(CHAR16), sizeof(wanted));
    if (actual.Get()[i] != wanted) return false;
    if (wanted == 0) return true;
  }
  return actual.Get()[serialChars] == 0;
}

bool ClassMatches(EFI_USB_IO_PROTOCOL* usb, const USB_DEVICE_DESCRIPTOR& device, const EFI_DEVICE_PATH_PROTOCOL* node) {
  if (node->NodeLength() < sizeof(USB_CLASS_DEVICE_PATH)) return false;
  USB_CLASS_DEVICE_PATH wanted;
  memcpy(&wanted, node, sizeof(wanted));
  if (!FieldMatches(wanted.VendorId, device.IdVendor) || !FieldMatches(wanted.ProductId, device.IdProduct))
    return false;
  UINT8 deviceClass = device.DeviceClass, subClass = device.DeviceSubClass, protocol = device.DeviceProtocol;
  // A device whose class is given per interface (class 0, as mass storage is) is matched by
  // its interface.
  EFI_USB_INTERFACE_DESCRIPTOR interface;
  if (deviceClass == 0 && !EFI_ERROR(usb->UsbGetInterfaceDescriptor(usb, &interface))) {
    deviceClass = interface.InterfaceClass;
    subClass = interface.InterfaceSubClass;
    protocol = interface.InterfaceProtocol;
  }
  return FieldMatches(wanted.DeviceClass, deviceClass) && FieldMatches(wanted.DeviceSubClass, subClass) &&
         FieldMatches(wanted.DeviceProtocol, protocol);
}

}  // namespace

bool UsbDeviceMatchesPath(EFI_USB_IO_PROTOCOL* usb, const EFI_DEVICE_PATH_PROTOCOL* node) {
  USB_DEVICE_DESCRIPTOR device;
  auto getDevice = reinterpret_cast<UsbGetDeviceDescriptorFunction>(usb->UsbGetDeviceDescriptor);
  if (EFI_ERROR(getDevice(usb, &device))) return false;
  if (node->SubType == device_path::kMessagingUsbWwid) return WwidMatches(usb, device, node);
  if (node->SubType == device_path::kMessagingUsbClass) return ClassMatches(usb, device, node);
  return false;
}
