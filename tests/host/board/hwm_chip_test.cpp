#include "board/drivers/hwm_chip.h"

#include <gtest/gtest.h>

#include "platform/protocols/fan_data.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

class HwmChipTest : public FirmwareTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(InstallHwmChip(), EFI_SUCCESS);
    chip_ = LocateProtocol<HWM_CHIP_ACCESS_PROTOCOL>();
    ASSERT_NE(chip_, nullptr);
  }
  HWM_CHIP_ACCESS_PROTOCOL* chip_ = nullptr;
};

TEST_F(HwmChipTest, FansFollowTheProgrammedCurve) {
  // Power-on curve: 100 up to 30 degrees, 4 a degree to 50, 8 a degree after, full at 70.
  const std::pair<INT32, UINT32> powerOn[] = {{20, 100}, {40, 140}, {50, 180}, {55, 220}, {65, 255}, {75, 255}};
  for (const auto& [degrees, duty] : powerOn) EXPECT_EQ(HwmFanDuty(2, degrees), duty) << degrees;
  // One segment from 80 at 40 degrees, 2 a degree, to 60 degrees; stopped below 35.
  ASSERT_EQ(chip_->Write(0, 0x68, 35), EFI_SUCCESS);
  ASSERT_EQ(chip_->Write(0, 0x69, 40), EFI_SUCCESS);
  ASSERT_EQ(chip_->Write(0, 0x6A, 60), EFI_SUCCESS);
  ASSERT_EQ(chip_->Write(0, 0x6B, 80), EFI_SUCCESS);
  ASSERT_EQ(chip_->Write(0, 0x6C, 2 << 3), EFI_SUCCESS);
  ASSERT_EQ(chip_->Write(2, 0x21, 0), EFI_SUCCESS);
  const std::pair<INT32, UINT32> programmed[] = {{30, 0}, {38, 80}, {50, 100}, {60, 255}};
  for (const auto& [degrees, duty] : programmed) EXPECT_EQ(HwmFanDuty(2, degrees), duty) << degrees;
  EXPECT_EQ(HwmFanDuty(1, 20), 100u);  // the other fans keep theirs
}

TEST_F(HwmChipTest, OptimizeRequestLeavesTheCalibration) {
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &FAN_OPTIMIZE_REQUEST_GUID, EFI_NATIVE_INTERFACE, nullptr),
            EFI_SUCCESS);
  firmware_.Advance(1000);
  UINT8 percent[3] = {};
  UINTN size = sizeof(percent);
  const EFI_GUID calibration = {0x948343AC, 0xA700, 0x4FAB, {0x91, 0xC1, 0xAC, 0x27, 0xC1, 0x6A, 0x0C, 0xC3}};
  ASSERT_EQ(gRT->GetVariable(const_cast<CHAR16*>(u"FanCalibrateData"), const_cast<EFI_GUID*>(&calibration), nullptr,
                             &size, percent),
            EFI_SUCCESS);
  EXPECT_EQ(percent[1], 30);
}

}  // namespace
