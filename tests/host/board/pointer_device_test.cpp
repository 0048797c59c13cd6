/*
 * Drives the pointer driver over fake USB interfaces: reports pushed into the tablet come back as
 * positions and button codes through the protocol the driver publishes. Both fakes are installed
 * before the driver starts, because its binding is checked right after. Button codes are read only
 * after an Update that follows the reports.
 */
#include "board/drivers/pointer_device.h"

#include <gtest/gtest.h>

#include "platform/protocols/pointer_device.h"
#include "platform/runtime/services.h"
#include "platform/uefi/usb_io.h"
#include "tests/fake/firmware_test.h"
#include "tests/host/board/fake_usb_tablet.h"

namespace {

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
  // 0x4000 is half of a 0x8000 range, so the second report gives 1024 / 2 = 512 and 768 / 2 = 384.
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
  // A right press is still waiting when Reset runs, so kNone after the next Update shows that
  // Reset drops it.
  tablet.Report(2, 0, 0);
  ASSERT_EQ(pointer->Reset(pointer), EFI_SUCCESS);
  ASSERT_EQ(pointer->Update(pointer), EFI_SUCCESS);
  EXPECT_EQ(pointer->GetButtonEvent(pointer), pointer_button::kNone);
  EXPECT_EQ(pointer->SetInputMode(pointer, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(pointer->SetLimits(pointer, 5, 5, 5, 9), EFI_INVALID_PARAMETER);
  // The fake tablet is a local, so polling stops before it is destroyed.
  IgnoreStatus(pointer->Suspend(pointer));
}

}  // namespace
