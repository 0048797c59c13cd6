#pragma once
// A USB interface for the board's pointer driver to find: its descriptors, and the interrupt
// transfer it was asked to poll, whose callback the test calls with the tablet's reports.

#include <gtest/gtest.h>

#include "platform/uefi/usb_io.h"

// One USB interface: its descriptors, and the interrupt transfer it was asked to poll.
struct FakeUsbInterface {
  EFI_USB_IO_PROTOCOL protocol{};
  EFI_USB_INTERFACE_DESCRIPTOR interface {};
  EFI_USB_ENDPOINT_DESCRIPTOR endpoint{};
  EFI_ASYNC_USB_TRANSFER_CALLBACK callback = nullptr;
  UINT8 polledEndpoint = 0;
  UINTN polledLength = 0;

  FakeUsbInterface(UINT8 subClass, UINT8 protocolCode) {
    interface = {9, 4, 0, 0, 1, 0x03, subClass, protocolCode, 0};
    endpoint = {7, 5, 0x81, 0x03, 8, 10};
    protocol.UsbGetInterfaceDescriptor = GetInterface;
    protocol.UsbGetEndpointDescriptor = GetEndpoint;
    protocol.UsbControlTransfer = Control;
    protocol.UsbAsyncInterruptTransfer = Poll;
  }
  static EFI_STATUS EFIAPI GetInterface(EFI_USB_IO_PROTOCOL* self, EFI_USB_INTERFACE_DESCRIPTOR* out) {
    *out = From(self)->interface;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetEndpoint(EFI_USB_IO_PROTOCOL* self, UINT8 index, EFI_USB_ENDPOINT_DESCRIPTOR* out) {
    if (index != 0) return EFI_NOT_FOUND;
    *out = From(self)->endpoint;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Control(EFI_USB_IO_PROTOCOL*, EFI_USB_DEVICE_REQUEST*, EFI_USB_DATA_DIRECTION, UINT32, void*,
                                   UINTN, UINT32* status) {
    *status = 0;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Poll(EFI_USB_IO_PROTOCOL* self, UINT8 endpoint, BOOLEAN isNew, UINTN, UINTN length,
                                EFI_ASYNC_USB_TRANSFER_CALLBACK callback, void*) {
    From(self)->callback = isNew ? callback : nullptr;
    From(self)->polledEndpoint = endpoint;
    From(self)->polledLength = length;
    return EFI_SUCCESS;
  }
  static FakeUsbInterface* From(EFI_USB_IO_PROTOCOL* self) { return reinterpret_cast<FakeUsbInterface*>(self); }
  void Report(UINT8 buttons, UINT16 x, UINT16 y, INT8 wheel = 0) {
    UINT8 data[6] = {buttons,
                     static_cast<UINT8>(x),
                     static_cast<UINT8>(x >> 8),
                     static_cast<UINT8>(y),
                     static_cast<UINT8>(y >> 8),
                     static_cast<UINT8>(wheel)};
    ASSERT_NE(callback, nullptr) << "the tablet is not polled";
    EXPECT_EQ(callback(data, sizeof(data), nullptr, 0), EFI_SUCCESS);
  }
};
