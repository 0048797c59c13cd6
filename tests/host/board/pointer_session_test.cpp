// The board's pointer driver under the front end's own wrapper, as setup reads it: the busy
// query (+0x98) and the per-iteration entry (+0xA0) are called with the wrapper, not the
// interface, and the button codes become the pointer states the UI system acts on.

#include <gtest/gtest.h>

#include "board/drivers/pointer_device.h"
#include "frontend/session/pointer.h"
#include "platform/protocols/pointer_device.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"
#include "tests/host/board/fake_usb_tablet.h"

namespace {

constexpr UINT16 kMiddle = 0x4000;

class PointerSessionTest : public FirmwareTest {
 protected:
  // A tablet that arrives after the driver started, as a late USB enumeration does.
  void PlugTablet() {
    ASSERT_EQ(
        gBS->InstallProtocolInterface(&tabletHandle_, &EFI_USB_IO_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &tablet_),
        EFI_SUCCESS);
  }
  POINTER_STATE Read(CSetupPointerDevice& pointer, EFI_STATUS expected = EFI_SUCCESS) {
    POINTER_STATE state{};
    EXPECT_EQ(pointer.ReadPointerState(&state), expected);
    return state;
  }

  FakeUsbInterface tablet_{0, 0};
  EFI_HANDLE tabletHandle_ = nullptr;
};

TEST_F(PointerSessionTest, ALateTabletIsFoundByTheIterationEntryOnceASecondHasPassed) {
  ASSERT_EQ(InstallPointerDevice(), EFI_SUCCESS);
  auto* protocol = LocateProtocol<POINTER_DEVICE_PROTOCOL>();
  ASSERT_NE(protocol, nullptr) << "the protocol stands without a tablet";
  EXPECT_EQ(protocol->Update(protocol), EFI_NOT_READY);
  CSetupPointerDevice pointer(protocol, 1024, 768);
  PlugTablet();
  pointer.OnIteration();
  EXPECT_EQ(tablet_.callback, nullptr) << "no new look before a second has passed";
  firmware_.Advance(1'100'000);
  pointer.OnIteration();
  ASSERT_NE(tablet_.callback, nullptr) << "the iteration entry bound the tablet";
  EXPECT_EQ(protocol->Update(protocol), EFI_SUCCESS);
}

TEST_F(PointerSessionTest, TheLeftButtonLastsWhileHeldAndTheWheelComesOneNotchAtATime) {
  PlugTablet();
  ASSERT_EQ(InstallPointerDevice(), EFI_SUCCESS);
  auto* protocol = LocateProtocol<POINTER_DEVICE_PROTOCOL>();
  ASSERT_NE(protocol, nullptr);
  ASSERT_EQ(protocol->SetLimits(protocol, 0, 0, 1024, 768), EFI_SUCCESS);
  CSetupPointerDevice pointer(protocol, 1024, 768);
  EXPECT_FALSE(pointer.IsBusy());

  // Pressed, then dragged: code 6 on every update while the button is down, and busy.
  tablet_.Report(1, kMiddle, kMiddle);
  POINTER_STATE state = Read(pointer);
  EXPECT_EQ(state.LeftPressed, 1);
  EXPECT_EQ(state.X, 512u);
  EXPECT_TRUE(pointer.IsBusy());
  tablet_.Report(1, kMiddle + 0x800, kMiddle);
  state = Read(pointer);
  EXPECT_EQ(state.LeftPressed, 1) << "still held while it moves";
  EXPECT_EQ(state.X, 576u);
  for (int update = 0; update < 3; ++update) {
    ASSERT_EQ(protocol->Update(protocol), EFI_SUCCESS);
    EXPECT_EQ(protocol->GetButtonEvent(protocol), pointer_button::kLeft) << "update " << update;
  }
  EXPECT_TRUE(pointer.IsBusy());
  tablet_.Report(0, kMiddle + 0x800, kMiddle);
  state = Read(pointer);
  EXPECT_EQ(state.LeftPressed, 0) << "released";
  EXPECT_FALSE(pointer.IsBusy());
  Read(pointer, EFI_NOT_READY);

  // Two notches in one report: each is its own wheel event, a report without a button
  // between them, since the wrapper passes on only what changed.
  tablet_.Report(0, kMiddle + 0x800, kMiddle, -2);
  const UINT8 downs[] = {1, 0, 1, 0};
  for (const UINT8 down : downs) {
    state = Read(pointer);
    EXPECT_EQ(state.WheelDown, down);
    EXPECT_EQ(state.WheelUp + state.LeftPressed + state.RightPressed, 0);
  }
  Read(pointer, EFI_NOT_READY);
  tablet_.Report(0, kMiddle + 0x800, kMiddle, 1);
  EXPECT_EQ(Read(pointer).WheelUp, 1);
  EXPECT_FALSE(pointer.IsBusy()) << "the wheel keeps nothing busy";
}

}  // namespace
