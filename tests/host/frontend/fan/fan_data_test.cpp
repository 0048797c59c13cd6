#include "frontend/fan/fan_data.h"

#include <gtest/gtest.h>

#include "frontend/fan/fan_registers.h"
#include "tests/host/frontend/board/board_fixture.h"

namespace {

constexpr UINTN kFan2 = aerix::kBytesPerFan;  // the second fan's bytes in "Aerix"

class FanDataTest : public BoardFixture {
 protected:
  void SetUp() override {
    InstallServices();
    InstallChip();
    registers_[{0, 0x16}] = 0x05;
    registers_[{0, 0x0A}] = 0x21;
    Variable(u"Aerix", 54);
    auto& config = Variable(u"AerixConfig", 74);
    // Standard curve of every table: 30, 50, 70, 75, 80 degrees; duties 80, 150, 200, 230.
    for (UINTN t = 0; t < kFanTableCount; ++t) {
      const UINT8 curve[9] = {30, 50, 70, 75, 80, 80, 150, 200, 230};
      std::copy(curve, curve + 9, config.begin() + 9 * t);
    }
    for (UINTN i = 0; i < 5; ++i) {
      config[aerix_config::kTurboPwm + i] = 5;
      config[aerix_config::kSilentPwm + i] = 3;
    }
  }
  void TearDown() override { gHwmChipAccess = nullptr; }
  std::vector<UINT8>& Aerix() { return Variable(u"Aerix"); }
  void SetFeatures(UINT8 fan2) {
    const UINT8 bytes[7] = {0, 0, fan2, 0, 0, 0, 0};
    ASSERT_EQ(gRT->SetVariable(const_cast<CHAR16*>(u"SetupHWMFeatures"), const_cast<EFI_GUID*>(&kSetupVariableGuid),
                               EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(bytes), const_cast<UINT8*>(bytes)),
              EFI_SUCCESS);
  }
};

// The second fan on its PWM table, Standard profile: two segments worked out by hand from the
// preset 30/80, 50/150, 70/255. First slope 70 over 20 degrees = 3.5 = 0x1C; second 105 over
// 20 = 5.25 = 0x2A, so the second bank holds their difference 0x0E with its enable bit.
TEST_F(FanDataTest, StandardPresetProgramsTheTwoSegmentSequence) {
  Aerix()[kFan2 + aerix::kTableMode] = aerix::kModePwm;
  LoadFanCalibration();
  const UINT32 unused[10] = {};
  ApplyFanProfile(fan_reading::kChassisFan1, fan_profile::kStandard, unused, fan_type::kPwm, 0);
  const std::vector<Write> expected = {{2, 0x21, 0},    {0, 0x68, 0x80}, {0, 0x69, 30},  {0, 0x6A, 70},
                                       {0, 0x6B, 80},   {0, 0x6C, 0x1C}, {0, 0x6D, 0},   {2, 0x20, 50},
                                       {2, 0x23, 0},    {2, 0x21, 0x8E}, {2, 0x25, 0},   {2, 0x29, 0},
                                       {0, 0x16, 0x85}, {0, 0x0A, 0xA1}, {0, 0x0A, 0x21}};
  EXPECT_EQ(writes_, expected);
  EXPECT_EQ(Aerix()[kFan2 + aerix::kTableMode], aerix::kModePwm);
  EXPECT_EQ(Aerix()[kFan2 + aerix::kProfile], fan_profile::kStandard);
}

TEST_F(FanDataTest, PresetBlocksComeFromTheBoardCurvesAndOffsets) {
  LoadFanCalibration();
  const FAN_CURVE& pwm = gFanTables[2];
  EXPECT_EQ(pwm.Standard.Temperature[1], 50u);
  EXPECT_EQ(pwm.Turbo.Temperature[1], 45u);
  EXPECT_EQ(pwm.Silent.Temperature[1], 53u);
  EXPECT_EQ(pwm.Standard.Duty[4], 255u);
  EXPECT_EQ(pwm.FullSpeed.Temperature[1], 100u);
}

TEST_F(FanDataTest, DriveTableFollowsModeAndDetection) {
  struct Case {
    UINT8 mode;
    UINT8 detectedDc;
    UINT32 activeType;
  };
  const Case cases[] = {{0, 1, fan_type::kDc}, {0, 0, fan_type::kPwm}, {3, 1, fan_type::kPwm}, {2, 0, fan_type::kDc}};
  for (const Case& c : cases) {
    Aerix()[kFan2 + aerix::kTableMode] = c.mode;
    SetFeatures(c.detectedDc);
    LoadFanCalibration();
    EXPECT_EQ(gActiveFanCurves[1].FanType, c.activeType) << "mode " << int(c.mode) << " detected " << int(c.detectedDc);
  }
}

TEST_F(FanDataTest, MinimumDutyFromCalibration) {
  Aerix()[kFan2 + aerix::kTableMode] = aerix::kModePwm;
  LoadFanCalibration();
  EXPECT_EQ(gActiveFanCurves[1].MinimumDuty, 51u);
  EXPECT_EQ(gFanTables[3].MinimumDuty, 153u);
  const UINT8 percent[3] = {0, 30, 0};
  const UINT32 flags[3] = {0, 2, 0};
  ASSERT_EQ(gRT->SetVariable(const_cast<CHAR16*>(u"FanCalibrateData"), const_cast<EFI_GUID*>(&kFanCalibrationGuid),
                             EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(percent), const_cast<UINT8*>(percent)),
            EFI_SUCCESS);
  ASSERT_EQ(gRT->SetVariable(const_cast<CHAR16*>(u"FanCalibrateFlag"), const_cast<EFI_GUID*>(&kSetupVariableGuid),
                             EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(flags), const_cast<UINT32*>(flags)),
            EFI_SUCCESS);
  LoadFanCalibration();
  EXPECT_EQ(gActiveFanCurves[1].MinimumDuty, 77u);
  EXPECT_EQ(gActiveFanCurves[1].Manual.Duty[0], 77u);
}

TEST_F(FanDataTest, ClampKeepsManualPointsApartAndAtMost75) {
  struct Case {
    UINT32 in[5];
    UINT32 out[5];
  };
  const Case cases[] = {
      {{0, 90, 90, 90, 90}, {0, 65, 70, 75, 75}},
      {{9, 1, 2, 3, 80}, {0, 0, 5, 10, 75}},
      {{0, 20, 40, 60, 75}, {0, 20, 40, 60, 75}},
  };
  for (const Case& c : cases) {
    UINT32 t[5];
    std::copy(c.in, c.in + 5, t);
    ClampFanCurvePoints(t, 0);
    EXPECT_EQ(std::vector<UINT32>(t, t + 5), std::vector<UINT32>(c.out, c.out + 5));
  }
}

TEST_F(FanDataTest, ManualCurveIsStoredInPercentAndProgrammed) {
  Aerix()[kFan2 + aerix::kTableMode] = aerix::kModeDc;
  LoadFanCalibration();
  // D4 below the DC minimum (153) stores 100 %; T4 above 75 is stored as 75.
  const UINT32 curve[10] = {0, 30, 40, 80, 75, 153, 160, 200, 100, 255};
  ApplyFanProfile(fan_reading::kChassisFan1, fan_profile::kManual, curve, fan_type::kDc, 1);
  const auto& fan = Aerix();
  EXPECT_EQ(fan[kFan2 + aerix::kTableMode], aerix::kModeDc);
  EXPECT_EQ(fan[kFan2 + aerix::kProfile], fan_profile::kManual);
  EXPECT_EQ(fan[kFan2 + aerix::kManualT2 + 1], 30);
  EXPECT_EQ(fan[kFan2 + aerix::kManualT3 + 1], 40);
  EXPECT_EQ(fan[kFan2 + aerix::kManualT4], 75);
  EXPECT_EQ(fan[kFan2 + aerix::kManualD2 + 1], 63);  // 160 of 255
  EXPECT_EQ(fan[kFan2 + aerix::kManualD4], 100);
  EXPECT_EQ(fan[kFan2 + aerix::kFanOff], 1);
  EXPECT_EQ(gFanTables[3].Manual.Temperature[1], 30u);
  // "Fan off": the fan stays stopped below the curve's second point.
  EXPECT_EQ(registers_[(std::pair<UINT8, UINT8>{0, 0x68})], 30);
}

TEST_F(FanDataTest, FullSpeedKeepsTheProfileByteAndLoadsAsProfile4) {
  Aerix()[kFan2 + aerix::kTableMode] = aerix::kModePwm;
  Aerix()[kFan2 + aerix::kProfile] = fan_profile::kTurbo;
  LoadFanCalibration();
  const UINT32 unused[10] = {};
  ApplyFanProfile(fan_reading::kChassisFan1, fan_profile::kFullSpeed, unused, fan_type::kPwm, 0);
  EXPECT_EQ(Aerix()[kFan2 + aerix::kTableMode], aerix::kModeFullSpeed);
  EXPECT_EQ(Aerix()[kFan2 + aerix::kProfile], fan_profile::kTurbo);
  const std::vector<Write> fixed = {{0, 0x68, 0x80}, {0, 0x6B, 0xFF}, {2, 0x21, 0}, {2, 0x25, 0}, {2, 0x29, 0}};
  EXPECT_EQ(writes_, fixed);
  LoadFanCalibration();
  EXPECT_EQ(gActiveFanCurves[1].Profile, fan_profile::kFullSpeed);
}

TEST_F(FanDataTest, CpuFanOfFixedTypeRunsOnItsPwmTable) {
  LoadFanCalibration();
  EXPECT_EQ(gFanTables[0].FanType, fan_type::kFixed);
  const UINT32 unused[10] = {};
  ApplyFanProfile(fan_reading::kCpuFan, fan_profile::kStandard, unused, fan_type::kFixed, 0);
  EXPECT_EQ(gFanTables[0].FanType, fan_type::kPwm);
  EXPECT_EQ(Aerix()[aerix::kTableMode], aerix::kModePwm);
}

TEST_F(FanDataTest, ShortSettingsKeepTheTablesAndWriteNothing) {
  Variable(u"Aerix").resize(20);
  LoadFanCalibration();
  EXPECT_EQ(gFanTables[2].Standard.Temperature[1], 0u);
  EXPECT_EQ(gActiveFanCurves[1].MinimumDuty, 51u);
  EXPECT_EQ(gActiveFanCurves[1].ReadingIndex, fan_reading::kChassisFan1);
  const UINT32 unused[10] = {};
  ApplyFanProfile(fan_reading::kChassisFan2, fan_profile::kStandard, unused, fan_type::kPwm, 0);
  EXPECT_TRUE(writes_.empty());
}

TEST_F(FanDataTest, DcSelectionSwitchesTheFansDriveBit) {
  LoadFanCalibration();
  firmware_.Hardware().SetMmio(0xFEC30000, 0x01);
  firmware_.Hardware().SetMmio(0xFEC30008, 0xFF);
  SelectFanCurveTable(fan_reading::kChassisFan2, fan_type::kDc);
  EXPECT_EQ(firmware_.Hardware().Mmio(0xFEC30000, 4), 0x11u);
  EXPECT_EQ(firmware_.Hardware().Mmio(0xFEC30008, 4), 0xEFu);
  EXPECT_EQ(gActiveFanCurves[2].FanType, fan_type::kDc);
  SelectFanCurveTable(fan_reading::kChassisFan2, fan_type::kPwm);
  EXPECT_EQ(firmware_.Hardware().Mmio(0xFEC30000, 4), 0x01u);
}

}  // namespace
