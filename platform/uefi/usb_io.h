/*
 * Declares the USB wire structures and the function table for talking to one interface of a
 * device. A driver reads the interface and endpoint descriptors, picks endpoints by address and
 * attributes, and passes the endpoint address to the transfer calls. The descriptors follow the
 * byte layout of the USB standard, the table that of UEFI.
 */
#pragma once
// USB I/O (UEFI 2.10, chapter 17.2.4): one interface of a USB device.

#include <stddef.h>

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

#pragma pack(push, 1)
struct EFI_USB_DEVICE_REQUEST {
  UINT8 RequestType;
  UINT8 Request;
  UINT16 Value;
  UINT16 Index;
  UINT16 Length;
};
struct EFI_USB_INTERFACE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT8 InterfaceNumber;
  UINT8 AlternateSetting;
  UINT8 NumEndpoints;
  UINT8 InterfaceClass;
  UINT8 InterfaceSubClass;
  UINT8 InterfaceProtocol;
  UINT8 Interface;
};
struct EFI_USB_ENDPOINT_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT8 EndpointAddress;
  UINT8 Attributes;
  // Packing matters here: without it the 16-bit field would round the structure from 7 bytes up to
  // 8.
  UINT16 MaxPacketSize;
  UINT8 Interval;
};
#pragma pack(pop)
static_assert(sizeof(EFI_USB_DEVICE_REQUEST) == 8);
static_assert(sizeof(EFI_USB_INTERFACE_DESCRIPTOR) == 9);
static_assert(sizeof(EFI_USB_ENDPOINT_DESCRIPTOR) == 7);

enum EFI_USB_DATA_DIRECTION : UINT32 { EfiUsbDataIn, EfiUsbDataOut, EfiUsbNoData };

// The top bit of EndpointAddress gives the direction: 0x81 is endpoint 1 towards the host, 0x01
// endpoint 1 away from it.
inline constexpr UINT8 USB_ENDPOINT_DIRECTION_IN = 0x80;
inline constexpr UINT8 USB_ENDPOINT_TYPE_MASK = 0x03;
// Compare after masking Attributes with USB_ENDPOINT_TYPE_MASK, since the higher bits can carry
// other information.
inline constexpr UINT8 USB_ENDPOINT_INTERRUPT = 0x03;

using EFI_ASYNC_USB_TRANSFER_CALLBACK = EFI_STATUS(EFIAPI*)(void* data, UINTN dataLength, void* context, UINT32 status);

struct EFI_USB_IO_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x2B2F68D6, 0x0CD2, 0x44CF, {0x8E, 0x8B, 0xBB, 0xA2, 0x0B, 0x1B, 0x5B, 0x75}};

  EFI_STATUS(EFIAPI* UsbControlTransfer)
  (EFI_USB_IO_PROTOCOL* self, EFI_USB_DEVICE_REQUEST* request, EFI_USB_DATA_DIRECTION direction, UINT32 timeout,
   void* data, UINTN dataLength, UINT32* status);
  // dataLength is the buffer size on entry and the number of bytes transferred on return.
  EFI_STATUS(EFIAPI* UsbBulkTransfer)
  (EFI_USB_IO_PROTOCOL* self, UINT8 endpoint, void* data, UINTN* dataLength, UINTN timeout, UINT32* status);
  // With isNewTransfer TRUE this starts periodic polling that calls back until a second call with
  // FALSE ends it; the context must live that long.
  EFI_STATUS(EFIAPI* UsbAsyncInterruptTransfer)
  (EFI_USB_IO_PROTOCOL* self, UINT8 endpoint, BOOLEAN isNewTransfer, UINTN pollingInterval, UINTN dataLength,
   EFI_ASYNC_USB_TRANSFER_CALLBACK callback, void* context);
  EFI_STATUS(EFIAPI* UsbSyncInterruptTransfer)
  (EFI_USB_IO_PROTOCOL* self, UINT8 endpoint, void* data, UINTN* dataLength, UINTN timeout, UINT32* status);
  // Slots typed as plain pointers only hold their place in the table. Give one its real signature
  // before calling it, and keep its position.
  void* UsbIsochronousTransfer;
  void* UsbAsyncIsochronousTransfer;
  void* UsbGetDeviceDescriptor;
  void* UsbGetConfigDescriptor;
  EFI_STATUS(EFIAPI* UsbGetInterfaceDescriptor)(EFI_USB_IO_PROTOCOL* self, EFI_USB_INTERFACE_DESCRIPTOR* descriptor);
  // The index counts the interface's endpoints from 0; it is not an endpoint address.
  EFI_STATUS(EFIAPI* UsbGetEndpointDescriptor)
  (EFI_USB_IO_PROTOCOL* self, UINT8 index, EFI_USB_ENDPOINT_DESCRIPTOR* descriptor);
  void* UsbGetStringDescriptor;
  void* UsbGetSupportedLanguages;
  EFI_STATUS(EFIAPI* UsbPortReset)(EFI_USB_IO_PROTOCOL* self);
};
static_assert(offsetof(EFI_USB_IO_PROTOCOL, UsbGetInterfaceDescriptor) == 0x40);
static_assert(offsetof(EFI_USB_IO_PROTOCOL, UsbPortReset) == 0x60);
