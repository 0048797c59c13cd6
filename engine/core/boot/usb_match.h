#pragma once
// Whether a USB device is the one a USB class or USB WWID device-path node names
// (UEFI 2.10, sections 10.3.4.8 and 10.3.4.9).

#include "platform/uefi/device_path.h"
#include "platform/uefi/usb_io.h"

#pragma pack(push, 1)
struct USB_CLASS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 VendorId;
  UINT16 ProductId;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
};
struct USB_WWID_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 InterfaceNumber;
  UINT16 VendorId;
  UINT16 ProductId;
  // The serial number follows, UTF-16 without a terminator, to the node's end.
};
// The standard USB device descriptor (USB 2.0, section 9.6.1).
struct USB_DEVICE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT16 BcdUsb;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
  UINT8 MaxPacketSize0;
  UINT16 IdVendor;
  UINT16 IdProduct;
  UINT16 BcdDevice;
  UINT8 StrManufacturer;
  UINT8 StrProduct;
  UINT8 StrSerialNumber;
  UINT8 NumConfigurations;
};
#pragma pack(pop)
static_assert(sizeof(USB_CLASS_DEVICE_PATH) == 11);
static_assert(sizeof(USB_WWID_DEVICE_PATH) == 10);
static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == 18);

// The slots of EFI_USB_IO_PROTOCOL that the match reads, in their typed form.
using UsbGetDeviceDescriptorFunction = EFI_STATUS(EFIAPI*)(EFI_USB_IO_PROTOCOL* self,
                                                           USB_DEVICE_DESCRIPTOR* descriptor);
using UsbGetStringDescriptorFunction = EFI_STATUS(EFIAPI*)(EFI_USB_IO_PROTOCOL* self, UINT16 languageId, UINT8 stringId,
                                                           CHAR16** string);
using UsbGetSupportedLanguagesFunction = EFI_STATUS(EFIAPI*)(EFI_USB_IO_PROTOCOL* self, UINT16** languages,
                                                             UINT16* tableSize);

bool UsbDeviceMatchesPath(EFI_USB_IO_PROTOCOL* usb, const EFI_DEVICE_PATH_PROTOCOL* node);
