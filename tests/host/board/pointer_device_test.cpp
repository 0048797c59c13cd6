#include "board/drivers/pointer_device.h"

#include <gtest/gtest.h>

#include "platform/protocols/pointer_device.h"
#include "platform/runtime/services.h"
#include "platform/uefi/usb_io.h"
#include "tests/fake/firmware_test.h"

namespace {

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

using PointerDeviceTest = FirmwareTest;

TEST_F(PointerDeviceTest, TheTabletsReportsBecomePositionsAndButtonEvents) {
  FakeUsbInterface keyboard(1, 1), tablet(0, 0);
  EFI_HANDLE first = nullptr, second = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&first, &EFI_USB_IO_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &keyboard),
            EFI_SUCCESS);
  ASSERT_EQ(gBS->InstallProtocolInterface(&second, &EFI_USB_IO_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &tablet),
            EFI_SUCCESS);
  ASSERT_EQ(InstallPointerDevice(), EFI_SUCCESS);
  EXPECT_EQ(keyboard.callback, nullptr) << "a keyboard is the firmware's";
  EXPECT_EQ(tablet.polledEndpoint, 0x81);
  EXPECT_EQ(tablet.polledLength, 8u);

  auto* pointer = LocateProtocol<POINTER_DEVICE_PROTOCOL>();
  ASSERT_NE(pointer, nullptr);
  ASSERT_EQ(pointer->SetLimits(pointer, 0, 0, 1024, 768), EFI_SUCCESS);
  tablet.Report(0, 0x2000, 0x6000);
  tablet.Report(1, 0x4000, 0x4000);
  ASSERT_EQ(pointer->Update(pointer), EFI_SUCCESS);
  UINT32 x = 0, y = 0;
  ASSERT_EQ(pointer->GetPosition(pointer, &x, &y), EFI_SUCCESS);
  EXPECT_EQ(x, 512u);
  EXPECT_EQ(y, 384u);
  EXPECT_EQ(pointer->GetButtonEvent(pointer), pointer_button::kLeft);
  EXPECT_TRUE(pointer->IsBusy(nullptr));

  tablet.Report(0, 0x4000, 0x4000, -1);
  ASSERT_EQ(pointer->Update(pointer), EFI_SUCCESS);
  EXPECT_EQ(pointer->GetButtonEvent(pointer), pointer_button::kWheelDown);
  EXPECT_FALSE(pointer->IsBusy(nullptr));

  // Around a boot the tablet stops and starts again; reset forgets and centres.
  ASSERT_EQ(pointer->Suspend(pointer), EFI_SUCCESS);
  EXPECT_EQ(tablet.callback, nullptr);
  ASSERT_EQ(pointer->Resume(pointer), EFI_SUCCESS);
  tablet.Report(2, 0, 0);
  ASSERT_EQ(pointer->Reset(pointer), EFI_SUCCESS);
  ASSERT_EQ(pointer->Update(pointer), EFI_SUCCESS);
  EXPECT_EQ(pointer->GetButtonEvent(pointer), pointer_button::kNone);
  EXPECT_EQ(pointer->SetInputMode(pointer, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(pointer->SetLimits(pointer, 5, 5, 5, 9), EFI_INVALID_PARAMETER);
  IgnoreStatus(pointer->Suspend(pointer));
}

}  // namespace
